// The resolver: its sources in order, displacements, the cache file's keys,
// values and sections, and its failures.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "address/cache_key.h"
#include "address/resolve_context.h"
#include "address/resolver.h"
#include "game/host.h"
#include "platform/platform.h"
#include "test_resolver_support.h"

namespace {

using lw::address::CacheKey;
using lw::address::KnownOffsets;
using lw::address::no_result_exception;
using lw::address::ResolveAddressIn;
using lw::address::ResolverContext;
using lw_test::TempDir;
using lw_test::TestImage;

// Both groups of wildcards are 4-byte displacements. The text itself is hashed into the SIG_ key
// expected below, so even a change of spacing here would change that key.
constexpr const char* kVirtualTablePattern =
    "48 8D 05 ? ? ? ? 48 8D 4B 30 48 89 03 48 8D 05 ? ? ? ? 48 89 01";

TEST(CacheKey, PacksTheNumbersAndHashesPatternAndNumbers) {
  struct {
    // The rows fit offset * 16 | displacement * 4 | length, with displacement and length cut to
    // their low byte: 25, 1, 5 gives 400 | 4 | 5 = 405, and 0, 3, 7 gives 12 | 7 = 15. With 0x1FF
    // twice, 0x3FC | 0xFF is 0x3FF. Cached SIG_ keys depend on this value, so changing the packing
    // orphans the lines already in a cache file.
    std::int32_t offset, displacement, length, packed;
  } const packing[] = {
      {0, 3, 7, 15},         {25, 1, 5, 405},          {0, 1, 5, 5}, {0, 4, 8, 24}, {0, 0, 0, 0},
      {-1, 0, 0, -16},       {0, 0x1FF, 0x1FF, 0x3FF},  // only the low bytes
      {0x40000000, 0, 0, 0},                            // wraps in 32 bits instead of overflowing
  };
  for (const auto& p : packing) {
    EXPECT_EQ(lw::address::PackNumbers(p.offset, p.displacement, p.length), p.packed)
        << p.offset << "," << p.displacement << "," << p.length;
  }
  EXPECT_EQ(CacheKey(nullptr, kVirtualTablePattern, 0, 3, 7), "SIG_5D0D9519F9B1864D");
  // FNV-1a of the text "X_-16": the sign is part of the decimal text.
  EXPECT_EQ(lw::address::PatternKeyHash("X", -16), 0xb202abebb855e574ull);
  // One pattern can serve two entries that read different operands, so the numbers have to be part
  // of the key.
  EXPECT_NE(CacheKey(nullptr, kVirtualTablePattern, 0, 1, 5),
            CacheKey(nullptr, kVirtualTablePattern, 0, 3, 7));
  // A name is used as it stands, and neither the pattern nor the numbers enter the key.
  EXPECT_EQ(CacheKey("GeHealthtKW", kVirtualTablePattern, 0, 1, 5), "GeHealthtKW");
  EXPECT_EQ(CacheKey(nullptr, nullptr, 0, 0, 0), "");
}

TEST(CacheKey, ValuesAreEightHexDigitsOfTheDifferenceModulo2To32) {
  // The file stores distances from the image base rather than addresses, so a line still holds
  // when the image is loaded elsewhere. Only 32 bits are kept: 0x100000010 above the base is
  // written just like 0x10.
  const std::uintptr_t base = 0x140000000;
  EXPECT_EQ(lw::address::CacheValue(base + 0x1B0EA30, base), "0x01B0EA30");
  EXPECT_EQ(lw::address::CacheValue(base + 0x10, base), "0x00000010");
  EXPECT_EQ(lw::address::CacheValue(base - 0x10, base), "0xFFFFFFF0");
  EXPECT_EQ(lw::address::CacheValue(base + 0x100000010ull, base), "0x00000010");
  EXPECT_EQ(lw::address::CacheSection(0x010A03D8), "010A03D8");
  EXPECT_EQ(lw::address::CacheSection(0xABCDEF), "00ABCDEF");
}

TEST(NoResultException, SaysTheSignaturesWereNotFound) {
  EXPECT_STREQ(no_result_exception().what(), "Can't find memory signatures, failed to patch...");
}

// An image, a cache file in a temporary folder and a memo of the test's own.
class ResolverTest : public ::testing::Test {
 protected:
  // kSection has to stay the eight-digit hex form of kRuntime, because the context takes the two
  // separately and the tests look up cache lines by kSection.
  static constexpr std::uint32_t kRuntime = 0x010A03D8;
  static constexpr const char* kSection = "010A03D8";

  // Members are initialized in the order of declaration: cachePath needs dir and region needs
  // image, so those two have to come first.
  TestImage image{0x8000, 0x10000};
  TempDir dir;
  std::string cachePath = dir.File("Lanternwick.mem");
  lw::address::SignatureMatchMemo memo;
  lw::address::ScanRegion region = lw::address::ImageRegionAt(image.base());

  // The context only points at the path, the memo and the region, so it must not outlive the
  // fixture. Without a cache the path is null, which turns off both reading and writing of the
  // file.
  ResolverContext Context(bool withCache = true, std::uint32_t runtime = kRuntime,
                          const char* section = kSection) {
    ResolverContext c;
    c.imageBase = image.base();
    c.runtimeVersion = runtime;
    c.cachePath = withCache ? cachePath.c_str() : nullptr;
    c.section = section;
    c.memo = &memo;
    c.region = &region;
    return c;
  }
  // Calls within one test share the memo and the cache file, so an earlier result can answer a
  // later call with the same pattern.
  std::uintptr_t Resolve(const char* name, KnownOffsets known, const char* pattern,
                         std::int32_t offset, std::int32_t displacement, std::int32_t length) {
    return ResolveAddressIn(Context(), name, std::move(known), pattern, offset, displacement,
                            length);
  }
  // The default "<missing>" tells a line that was not written from one with an empty value.
  std::string Cached(const char* key, const char* section = kSection) {
    char value[64] = {};
    lw::platform::ProfileReadString(section, key, "<missing>", value, sizeof value,
                                    cachePath.c_str());
    return value;
  }
  void Cache(const char* key, const char* value, const char* section = kSection) {
    lw::platform::ProfileWriteString(section, key, value, cachePath.c_str());
  }
};

TEST_F(ResolverTest, KnownOffsetWinsWithoutReadingTheCacheOrMemoryAndIsWrittenBack) {
  // The three sources disagree on purpose: the cache says 0x444, the known offset 0x1234, and the
  // pattern matches nowhere. The result shows which one was asked first, and the cache line is
  // then replaced.
  Cache("Known", "0x00000444");
  // The pattern is nowhere in the image: a scan would throw.
  std::uintptr_t got =
      Resolve("Known", {{kRuntime, 0x1234}, {kRuntime + 1, 0x9999}}, "DE AD BE EF", 0, 1, 5);
  EXPECT_EQ(got, image.base() + 0x1234);
  EXPECT_EQ(Cached("Known"), "0x00001234");
}

TEST_F(ResolverTest, KnownOffsetsOfOtherVersionsAreNotUsed) {
  image.Put(0x500, {0x40, 0x53, 0x48, 0x83});
  EXPECT_EQ(Resolve("Other", {{kRuntime + 1, 0x9999}}, "40 53 48 83", 0, 0, 0),
            image.base() + 0x500);
}

TEST_F(ResolverTest, CachedValuesThatFitAreUsedInHexOrDecimalWithoutAScan) {
  struct {
    const char* stored;
    std::uintptr_t offset;
  } const cases[] = {{"0x00001234", 0x1234}, {"4660", 0x1234}, {"0x00007A30", 0x7A30}};
  for (const auto& c : cases) {
    Cache("Entry", c.stored);
    // The pattern's bytes stand at the cached offset, so a scan would arrive at the same address.
    // The empty memo is what shows that none took place. "4660" is 0x1234 in decimal.
    image.Put(c.offset, {0xDE, 0xAD, 0xBE, 0xEF});
    EXPECT_EQ(Resolve("Entry", {}, "DE AD BE EF", 0, 0, 0), image.base() + c.offset) << c.stored;
    EXPECT_EQ(memo.Size(), 0u) << "no scan";
    EXPECT_EQ(Cached("Entry"), lw::address::CacheValue(image.base() + c.offset, image.base()))
        << "rewritten in hex";
    // Clears the bytes so that the next row's pattern stands only at that row's own offset.
    image.Put(c.offset, {0, 0, 0, 0});
  }
}

TEST_F(ResolverTest, MissingOrZeroLineIsScannedAndWrittenBack) {
  image.Put(0x700, {0x48, 0x83, 0xEC, 0x48, 0xB2, 0x35});
  // Zero counts as no entry, just like an absent line. Each later pass first overwrites the line
  // the previous one wrote; by then the memo also knows the pattern, so those passes need no new
  // scan.
  for (const char* stored : {static_cast<const char*>(nullptr), "0", "0x00000000"}) {
    if (stored) Cache("ExtraDataList::GetEffectiveMod", stored);
    EXPECT_EQ(Resolve("ExtraDataList::GetEffectiveMod", {}, "48 83 EC 48 B2 35", 0, 0, 0),
              image.base() + 0x700);
    EXPECT_EQ(Cached("ExtraDataList::GetEffectiveMod"), "0x00000700");
  }
}

TEST_F(ResolverTest, UnnamedEntriesAreCachedUnderTheirSigKey) {
  image.Put(0x600, {0x48, 0x8D, 0x05, 0x10, 0x00, 0x00, 0x00, 0x48, 0x8D, 0x4B, 0x30, 0x48,
                    0x89, 0x03, 0x48, 0x8D, 0x05, 0x00, 0x00, 0x00, 0x00, 0x48, 0x89, 0x01});
  // The displacement at byte 3 is 0x10 and counts from the end of the 7-byte instruction: 0x600 +
  // 7 + 0x10 = 0x617, the value written to the cache.
  EXPECT_EQ(Resolve(nullptr, {}, kVirtualTablePattern, 0, 3, 7), image.base() + 0x600 + 7 + 0x10);
  EXPECT_EQ(Cached("SIG_5D0D9519F9B1864D"), "0x00000617");
}

// The offset leads from the match to the instruction. If the displacement position is not 0, the
// signed 32-bit number found there is added together with the instruction's length: E8 F0 FF FF FF
// at 0x1000 gives 0x1000 + 5 - 16 = 0xFF5. A position of 0 means that the instruction's own
// address is the result.
TEST_F(ResolverTest, DisplacementShapes) {
  struct Case {
    const char* what;
    std::size_t at;
    std::initializer_list<std::uint8_t> code;
    const char* pattern;
    std::int32_t offset, displacement, length;
    std::int64_t expected;  // from the match
  } const cases[] = {
      {"call target, displacement -16",
       0x1000,
       {0xE8, 0xF0, 0xFF, 0xFF, 0xFF, 0x84, 0xC0},
       "E8 ? ? ? ? 84 C0",
       0,
       1,
       5,
       5 - 16},
      {"no displacement: the length is ignored",
       0x1100,
       {0xE8, 0xF0, 0xFF, 0xFF, 0xFF, 0x84, 0xC1},
       "E8 ? ? ? ? 84 C1",
       0,
       0,
       9,
       0},
      {"offset only", 0x1200, {0x48, 0x89, 0x5C, 0x24, 0x08}, "48 89 5C 24 08", 3, 0, 0, 3},
      {"RIP-relative operand",
       0x1300,
       {0x48, 0x8B, 0x0D, 0x00, 0x01, 0x00, 0x00, 0x4C, 0x8D},
       "48 8B 0D ? ? ? ? 4C 8D",
       0,
       3,
       7,
       7 + 0x100},
      {"float operand",
       0x1400,
       {0xF3, 0x0F, 0x10, 0x35, 0x20, 0x00, 0x00, 0x00, 0xE8},
       "F3 0F 10 35 ? ? ? ? E8",
       0,
       4,
       8,
       8 + 0x20},
      // The call lies past the end of the pattern, as for SetMember.
      {"call past the pattern",
       0x1500,
       {0x25, 0x11, 0x22, 0xE8, 0x00, 0x02, 0x00, 0x00},
       "25 11 22",
       3,
       1,
       5,
       3 + 5 + 0x200},
      // d + length wraps in 32 bits: 0x7FFFFFFE + 5 is -0x7FFFFFFD, not +0x80000003.
      {"wrapping sum",
       0x1600,
       {0xE8, 0xFE, 0xFF, 0xFF, 0x7F, 0x90, 0x91},
       "E8 ? ? ? ? 90 91",
       0,
       1,
       5,
       -0x7FFFFFFDll},
  };
  for (const Case& c : cases) {
    std::size_t at = c.at;
    // Bytes of earlier rows stay in the image, so each pattern has to differ from the others in
    // its literal bytes; the two call rows differ only in C0 and C1.
    for (std::uint8_t b : c.code) *image.at(at++) = b;
    // The cast turns a negative distance into its two's complement, so the unsigned addition wraps
    // round to an address below the match.
    EXPECT_EQ(Resolve(nullptr, {}, c.pattern, c.offset, c.displacement, c.length),
              image.base() + c.at + static_cast<std::uintptr_t>(c.expected))
        << c.what;
  }
}

TEST_F(ResolverTest, DisplacementIsReadThroughProtectAndTheProtectionRestored) {
  image.Put(0x2000, {0xE8, 0x00, 0x01, 0x00, 0x00, 0x66, 0x99});
  // From here on the whole image is read-only, so any write to it would fault; the code bytes have
  // to be planted before.
  ASSERT_EQ(mprotect(image.at(0), image.size(), PROT_READ), 0);
  EXPECT_EQ(Resolve(nullptr, {}, "E8 ? ? ? ? 66 99", 0, 1, 5), image.base() + 0x2000 + 5 + 0x100);
  std::uint32_t protection = 0;
  // Protect hands back the protection it replaces, so this call serves as the query: what it
  // reports is the state the resolver left behind.
  ASSERT_TRUE(
      lw::platform::Protect(image.base() + 0x2000, 4, lw::platform::kPageReadWrite, &protection));
  EXPECT_EQ(protection, lw::platform::kPageReadOnly) << "left as it was found";
}

TEST_F(ResolverTest, RefusedDisplacementCountsAsZero) {
  // The last byte of the code region, followed by a page that is not mapped:
  // its displacement can't be made accessible, so it is taken as 0.
  lw_test::GuardedBuffer tail(16);
  std::memset(tail.data(), 0x90, 16);
  // "90 E8" then matches at 14, the last place where it fits. Its displacement would start at 16,
  // the first byte of the page unmapped next.
  tail.data()[15] = 0xE8;
  ASSERT_EQ(munmap(tail.data() + 16, lw_test::PageSize()), 0);
  lw::address::ScanRegion tailRegion = lw::address::BufferRegion(tail.data(), 16);
  ResolverContext c = Context(false);
  c.region = &tailRegion;
  // With the displacement taken as 0, what remains is the match plus the instruction's length: 14
  // + 5.
  EXPECT_EQ(ResolveAddressIn(c, nullptr, {}, "90 E8", 0, 2, 5), tail.address() + 14 + 5);
  // Give the page back so the buffer's own cleanup unmaps what it mapped.
  mmap(tail.data() + 16, lw_test::PageSize(), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
       -1, 0);
}

TEST_F(ResolverTest, DisplacementInTheRegionIsReadAsItIsOneOutsideThroughProtect) {
  // 32 bytes before a PROT_NONE page. "48 8B 05" at 8 has its displacement
  // in the buffer; at 29, its displacement lies in the inaccessible page,
  // where only the protection change can read it (a plain read would fault).
  lw_test::GuardedBuffer code(32);
  std::memset(code.data(), 0x90, 32);
  // The displacement bytes 10 20 30 00 are little-endian for 0x302010.
  const std::uint8_t inside[] = {0x48, 0x8B, 0x05, 0x10, 0x20, 0x30, 0x00};
  const std::uint8_t tail[] = {0x48, 0x8B, 0x05};
  std::memcpy(code.data() + 8, inside, sizeof inside);
  std::memcpy(code.data() + 29, tail, sizeof tail);
  std::uint8_t* guard = code.data() + 32;
  // The guard page is opened just long enough to plant the displacement that belongs to the
  // instruction at 29, then closed again.
  ASSERT_EQ(mprotect(guard, lw_test::PageSize(), PROT_READ | PROT_WRITE), 0);
  std::memcpy(guard, inside + 3, 4);
  ASSERT_EQ(mprotect(guard, lw_test::PageSize(), PROT_NONE), 0);

  const std::uintptr_t base = code.address();
  struct Case {
    const char* what;
    // positions is the number of start addresses to try and readEnd is where the region stops.
    // With 9 and 11 the pattern still fits at 8, in bytes 8 to 10, but its displacement at 11 to
    // 14 lies outside.
    std::size_t begin, positions, readEnd;  // the region, from the buffer's start
    std::uintptr_t expected;
  } const cases[] = {
      {"in the region, past the matched bytes: read as it is", 0, 32, 32, base + 8 + 7 + 0x302010},
      {"the same bytes past the region's end: through Protect, the same address", 0, 9, 11,
       base + 8 + 7 + 0x302010},
      {"in the inaccessible page: through Protect", 29, 1, 32, base + 29 + 7 + 0x302010},
  };
  for (const Case& c : cases) {
    // Each row needs a memo of its own: the pattern is the same throughout, so a shared one would
    // answer the row for 29 with the match at 8.
    lw::address::SignatureMatchMemo own;
    lw::address::ScanRegion r{base + c.begin, c.positions, base + c.readEnd};
    ResolverContext context = Context(false);
    context.memo = &own;
    context.region = &r;
    EXPECT_EQ(ResolveAddressIn(context, nullptr, {}, "48 8B 05", 0, 3, 7), c.expected) << c.what;
  }

  // Unmapped, Protect refuses and the displacement counts as 0.
  ASSERT_EQ(munmap(guard, lw_test::PageSize()), 0);
  // Again a new memo and no cache file, so the result can't be left over from the rows above.
  lw::address::SignatureMatchMemo own;
  lw::address::ScanRegion r{base + 29, 1, base + 32};
  ResolverContext context = Context(false);
  context.memo = &own;
  context.region = &r;
  // The match and the instruction's length are all that is left: 29 + 7.
  EXPECT_EQ(ResolveAddressIn(context, nullptr, {}, "48 8B 05", 0, 3, 7), base + 29 + 7);
  // MAP_FIXED puts an inaccessible page back at the guard's old address before the buffer is
  // destroyed.
  mmap(guard, lw_test::PageSize(), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
}

TEST_F(ResolverTest, DisplacementInTheRegionIsReadWhereProtectWouldBeRefused) {
  // A file mapped shared from a read-only descriptor: readable, but it can't
  // be made writable, so Protect refuses. In the region the displacement is
  // read anyway; past the region's end it counts as 0.
  const std::string path = dir.File("code.bin");
  {
    std::string bytes(64, '\x90');
    const char code[] = {'\x48', '\x8B', '\x05', '\x10', '\x20', '\x30', '\x00'};
    // Replaces 7 bytes with 7, so the file keeps its length of 64 and the instruction starts at 8.
    bytes.replace(8, sizeof code, code, sizeof code);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  const int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // MAP_SHARED matters here: a private mapping could be made writable even from a read-only
  // descriptor, since its writes go to a copy, and Protect would then succeed.
  void* m = mmap(nullptr, 64, PROT_READ, MAP_SHARED, fd, 0);
  // The mapping stays valid after its descriptor is closed.
  close(fd);
  ASSERT_NE(m, MAP_FAILED);
  const auto base = reinterpret_cast<std::uintptr_t>(m);
  std::uint32_t ignored = 0;
  // Checks the premise at the displacement's own address, 8 + 3. If Protect succeeded there, the
  // rows below could not tell a plain read from one that changes the protection.
  ASSERT_FALSE(lw::platform::Protect(base + 11, 4, lw::platform::kPageExecuteReadWrite, &ignored));

  struct Case {
    const char* what;
    std::size_t positions, readEnd;
    std::uintptr_t expected;
  } const cases[] = {
      {"in the region", 64, 64, base + 8 + 7 + 0x302010},
      {"past the region's end", 9, 11, base + 8 + 7},
  };
  for (const Case& c : cases) {
    lw::address::SignatureMatchMemo own;
    // Both rows match at 8 and differ only in where the region ends. With readEnd 11 the
    // displacement lies outside, Protect refuses, and 8 + 7 remains.
    lw::address::ScanRegion r{base, c.positions, base + c.readEnd};
    ResolverContext context = Context(false);
    context.memo = &own;
    context.region = &r;
    EXPECT_EQ(ResolveAddressIn(context, nullptr, {}, "48 8B 05", 0, 3, 7), c.expected) << c.what;
  }
  munmap(m, 64);
}

TEST_F(ResolverTest, NothingToGoOnThrowsAndWritesNothing) {
  // In turn: no source at all, a name without a cache line, a pattern that matches nowhere, and a
  // known offset for another version only.
  EXPECT_THROW(Resolve(nullptr, {}, nullptr, 0, 0, 0), no_result_exception);
  EXPECT_THROW(Resolve("Absent", {}, nullptr, 0, 0, 0), no_result_exception);
  EXPECT_THROW(Resolve("Absent", {}, "DE AD BE EF", 0, 1, 5), no_result_exception);
  EXPECT_THROW(Resolve("Absent", {{kRuntime + 1, 0x10}}, "DE AD BE EF", 0, 0, 0),
               no_result_exception);
  // A failure leaves no line behind, so a later run does not read a false entry.
  EXPECT_EQ(Cached("Absent"), "<missing>");
}

TEST_F(ResolverTest, AResultOfZeroIsNoResult) {
  // The offset is the negated base, so the sum wraps to 0. Even a known offset for the running
  // version is refused when it leads there.
  EXPECT_THROW(
      Resolve("Zero", {{kRuntime, static_cast<std::uint64_t>(0) - image.base()}}, nullptr, 0, 0, 0),
      no_result_exception);
  EXPECT_EQ(Cached("Zero"), "<missing>");
}

TEST_F(ResolverTest, AddressBelowTheBaseIsWrittenAsTwosComplement) {
  // The offset is a 64-bit two's complement -0x10, so adding it to the base wraps to 16 bytes
  // below. The cache keeps the low 32 bits of that difference.
  EXPECT_EQ(Resolve("Below", {{kRuntime, static_cast<std::uint64_t>(-0x10)}}, nullptr, 0, 0, 0),
            image.base() - 0x10);
  EXPECT_EQ(Cached("Below"), "0xFFFFFFF0");
}

TEST_F(ResolverTest, WithoutACachePathNoFileIsTouched) {
  image.Put(0x800, {0x4C, 0x8B, 0xC9, 0x88, 0x11});
  EXPECT_EQ(ResolveAddressIn(Context(false), "IncTLSRef", {}, "4C 8B C9 88 11", 0, 0, 0),
            image.base() + 0x800);
  EXPECT_FALSE(std::filesystem::exists(cachePath));
}

TEST_F(ResolverTest, EachRuntimeVersionHasItsOwnSection) {
  image.Put(0x900, {0x4C, 0x8B, 0xC9, 0x88, 0x11});
  Resolve("IncTLSRef", {}, "4C 8B C9 88 11", 0, 0, 0);
  // Spoils the first byte of the old match. The memo checks its addresses against memory, so its
  // entry for 0x900 no longer holds and the second call has to scan.
  image.Put(0x900, {0});
  image.Put(0xA00, {0x4C, 0x8B, 0xC9, 0x88, 0x11});
  // A new version: its section has no line, so the entry is scanned again.
  EXPECT_EQ(ResolveAddressIn(Context(true, kRuntime + 1, "010A03D9"), "IncTLSRef", {},
                             "4C 8B C9 88 11", 0, 0, 0),
            image.base() + 0xA00);
  EXPECT_EQ(Cached("IncTLSRef", "010A03D9"), "0x00000A00");
  EXPECT_EQ(Cached("IncTLSRef", kSection), "0x00000900") << "the old section stays";
}

TEST_F(ResolverTest, ASecondResolutionOfTheSameTextComesFromTheMemo) {
  image.Put(0xB00, {0x80, 0x79, 0x01, 0x00, 0x44, 0x8B, 0x05});
  // The cache file is left out of both calls; otherwise a line written by the first could answer
  // the second and the memo would not be tested.
  ResolveAddressIn(Context(false), nullptr, {}, "80 79 01 00 44 8B 05 ? ? ? ?", 0, 0, 0);
  ASSERT_EQ(memo.Size(), 1u);
  // Another copy, lower down: a scan would now find it first, the memo does not.
  image.Put(0x500, {0x80, 0x79, 0x01, 0x00, 0x44, 0x8B, 0x05});
  EXPECT_EQ(ResolveAddressIn(Context(false), nullptr, {}, "80 79 01 00 44 8B 05 ? ? ? ?", 0, 0, 0),
            image.base() + 0xB00);
  // An answer from the memo adds no further entry to it.
  EXPECT_EQ(memo.Size(), 1u);
}

// The one path through the process-wide context: the game image from the
// host, the plugin's name and runtime version from the query, and the cache
// file relative to the working folder.
TEST(ResolveAddress, UsesTheHostImageAndThePluginsCacheFile) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "Data" / "F4SE" / "Plugins");
  // The working folder belongs to the whole process, so it is put back on the skip path as well as
  // at the end.
  auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());

  lw::game::HostState& host = lw::game::Host();
  // The host's name and version have to be set before the first call of ProcessResolverContext,
  // which builds the context from them once for the process.
  host.pluginName = "Lanternwick";
  host.runtimeVersion = 0x010A03D8;
  const ResolverContext& context = lw::address::ProcessResolverContext();
  // If an earlier test had the context built, it holds that test's values and can't be rebuilt, so
  // this test is skipped rather than failed.
  if (context.cachePath == nullptr || std::string(context.section) != "010A03D8") {
    std::filesystem::current_path(previous);
    GTEST_SKIP() << "another test built the process context first";
  }
  // The path is relative and written with '\', so the file lands in the folder made above only
  // while the working folder is the temporary one.
  EXPECT_STREQ(context.cachePath, ".\\Data\\F4SE\\Plugins\\Lanternwick.mem");

  TestImage& image = lw_test::ProcessImage();
  EXPECT_EQ(context.imageBase, image.base());
  image.Put(0x40000, {0x48, 0x8B, 0x41, 0x10, 0x8B, 0x50, 0x70, 0xC1, 0xEA, 0x09, 0xC3});
  EXPECT_EQ(lw::address::ResolveAddress("MagicItem::EffectItem::GetDuration", {},
                                        "48 8B 41 10 8B 50 70 C1 EA 09", 0, 0, 0),
            image.base() + 0x40000);
  std::string file = lw_test::ReadFile("Data/F4SE/Plugins/Lanternwick.mem");
  EXPECT_NE(file.find("[010A03D8]"), std::string::npos) << file;
  EXPECT_NE(file.find("MagicItem::EffectItem::GetDuration=0x00040000"), std::string::npos) << file;
  // The process image is shared with other tests, so the planted code is wiped to keep their scans
  // from finding it.
  image.Put(0x40000, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  std::filesystem::current_path(previous);
}

}  // namespace

// Values read from the address cache file are checked before use: a line that
// does not fit its entry is logged once and the entry found as on a first
// start; a line that fits is used without a scan and not rewritten.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "address/cache_key.h"
#include "address/cached_value.h"
#include "address/resolve_context.h"
#include "platform/platform.h"
#include "test_resolver_support.h"

namespace {

using lw::address::CachedPlace;
using lw::address::CacheRule;
using lw::address::ResolverContext;

// Context() sets runtimeVersion to the same number, and some tests spell this section out in
// literal file text. Change them together, or the lines they write will not be the ones looked up.
constexpr const char* kSection = "010A0A30";

// An image with headers up to 0x400, code from there for 0x8000 bytes, data
// after it to 0x10000; one planted copy of each kind of entry.
constexpr std::uint32_t kCodeBegin = 0x400;
// Code therefore ends at 0x400 + 0x8000 = 0x8400. The offsets used below depend on it: 0x6000 is
// code, while 0x9000, 0xA000 and 0xB000 are data.
constexpr std::uint32_t kCodeSize = 0x8000;
constexpr std::uint32_t kImageSize = 0x10000;

// A displacementOffset of 0 means the address is the match itself. Otherwise 32 bits at that
// offset are added to the address just after the instruction, which is why instructionLength is
// needed.
struct Entry {
  const char* name;
  const char* pattern;
  std::int32_t displacementOffset;
  std::int32_t instructionLength;
  CachedPlace place;
  std::uint32_t right;  // what it resolves to, from the base
};

// SetUp fills slots 0 to 3 of the table with code addresses, so both of these hold one. A slot
// added here must be filled there as well.
constexpr std::int32_t kTableSlots[] = {1, 2};

const Entry kFunction{"Fn", "40 53 48 83 EC 20 8B D9", 0, 0, CachedPlace::kCode, 0x1000};
const Entry kOther{"Other", "48 89 5C 24 08 57 48 83", 0, 0, CachedPlace::kCode, 0x2000};
const Entry kCall{"Call", "E8 ? ? ? ? 48 8B D8 48 85 C0 75", 1,
                  5,      CachedPlace::kCallTarget,          0x5000};
const Entry kGlobal{"g_x", "48 8B 05 ? ? ? ? 48 85 C0 74 0C", 3, 7, CachedPlace::kData, 0x9000};
const Entry kTable{"Table", "48 8D 05 ? ? ? ? 48 8B D9 C6 41 08 01", 3, 7, CachedPlace::kData,
                   0xA000};

class CachedValueTest : public ::testing::Test {
 protected:
  lw_test::TestImage image{kCodeSize, kImageSize};
  lw_test::TempDir dir;
  // Must stay below dir, which it is built from. Context() hands out its c_str(), so the string
  // must not change while a context is in use.
  std::string cachePath = dir.File("Lanternwick.mem");
  lw::address::SignatureMatchMemo memo;
  // Members are built in the order they are declared, so this needs image above it. It is also
  // computed before SetUp puts the header fields.
  lw::address::ScanRegion region = lw::address::ImageRegionAt(image.base());

  void SetUp() override {
    constexpr std::uint32_t nt = lw_test::TestImage::kNtHeaders;
    image.Put32(nt + 0x2C, kCodeBegin);  // BaseOfCode
    image.Put32(nt + 0x54, kCodeBegin);  // SizeOfHeaders
    // These two have no displacement, so they are planted at the very offset they resolve to. The
    // other three go elsewhere and lead to theirs.
    for (const Entry* entry : {&kFunction, &kOther}) Plant(*entry, entry->right);
    Plant(kCall, 0x3000);
    Plant(kGlobal, 0x4000);
    Plant(kTable, 0x4100);
    // The table's entries lead into the code.
    for (std::uint32_t slot = 0; slot < 4; ++slot)
      image.Put64(kTable.right + 8 * slot, image.base() + 0x6000 + 0x10 * slot);
  }

  // Writes a match for the entry at offset at, then makes its displacement lead to entry.right.
  // Wildcards get 0x90 first, and the displacement then replaces the four it covers.
  void Plant(const Entry& entry, std::uint32_t at) {
    std::string bytes, mask;
    lw::address::ParsePattern(entry.pattern, std::strlen(entry.pattern), &bytes, &mask);
    for (std::size_t i = 0; i < bytes.size(); ++i)
      *image.at(at + i) = mask[i] == 'x' ? static_cast<std::uint8_t>(bytes[i]) : 0x90;
    // The displacement counts from the end of the instruction: kCall at 0x3000 gets 0x5000 -
    // 0x3005 = 0x1FFB. The subtraction is unsigned and wraps, so a target below the image can be
    // planted too.
    if (entry.displacementOffset != 0)
      image.Put32(at + entry.displacementOffset,
                  entry.right - (at + static_cast<std::uint32_t>(entry.instructionLength)));
  }

  CacheRule RuleOf(const Entry& entry) {
    CacheRule rule;
    rule.place = entry.place;
    // Compares addresses, not contents: a copy of kTable would get a rule without slots.
    if (&entry == &kTable) rule.tableSlots = kTableSlots;
    return rule;
  }

  // Each call returns a new context, but all of them point to the fixture's one memo, region and
  // path. A test that must tell a second scan from the first has to set its own memo.
  ResolverContext Context() {
    ResolverContext c;
    c.imageBase = image.base();
    c.runtimeVersion = 0x010A0A30;
    c.cachePath = cachePath.c_str();
    c.section = kSection;
    c.memo = &memo;
    c.region = &region;
    return c;
  }

  std::uintptr_t Resolve(const Entry& entry, const CacheRule& rule) {
    return lw::address::ResolveAddressIn(Context(), rule, entry.name, {}, entry.pattern, 0,
                                         entry.displacementOffset, entry.instructionLength);
  }
  std::uintptr_t Resolve(const Entry& entry) { return Resolve(entry, RuleOf(entry)); }

  // The default text tells an absent line from one with an empty value.
  std::string Cached(const char* key) {
    char value[64] = {};
    lw::platform::ProfileReadString(kSection, key, "<missing>", value, sizeof value,
                                    cachePath.c_str());
    return value;
  }
  void Cache(const char* key, const char* value) {
    lw::platform::ProfileWriteString(kSection, key, value, cachePath.c_str());
  }
  // The text a correct line holds, for example 0x00001000 for kFunction.
  std::string Right(const Entry& entry) {
    return lw::address::CacheValue(image.base() + entry.right, image.base());
  }
};

// The number is printed as the 32 bits that were read, not as the file spells it: a stored -5 is
// reported as 0xFFFFFFFB.
std::string Complaint(const char* key, std::uint32_t stored) {
  char line[160];
  std::snprintf(line, sizeof line,
                "address cache: %s=0x%08X does not fit that entry, finding it again", key, stored);
  return line;
}

TEST_F(CachedValueTest, ALineThatDoesNotFitItsEntryIsLoggedScannedAndCorrected) {
  struct Case {
    const Entry* entry;
    const char* stored;
    std::uint32_t read;  // the 32 bits the profile reader answers
    const char* why;
  };
  // Being in the right part of the image is not enough. 0x2000 is code but holds kOther's bytes,
  // 0x1002 is two bytes into kFunction, and 0xA004 lies inside the table but is no multiple of 8.
  const Case cases[] = {
      {&kFunction, "0x00020000", 0x20000, "past the end of the image"},
      {&kFunction, "0x00000039", 0x39, "cut short: inside the headers"},
      {&kFunction, "0x00002000", 0x2000, "at another row's bytes"},
      {&kFunction, "0x00001002", 0x1002, "in the middle of its instruction"},
      {&kFunction, "0x00009000", 0x9000, "in the data"},
      {&kFunction, "0xFFFFFFFF", 0xFFFFFFFF, "huge"},
      {&kFunction, "-5", 0xFFFFFFFB, "negative"},
      {&kCall, "0x00020000", 0x20000, "past the end of the image"},
      {&kCall, "0x00000010", 0x10, "inside the headers"},
      {&kCall, "0x00009000", 0x9000, "in the data"},
      {&kCall, "0x80000000", 0x80000000, "2 GiB away, nothing mapped"},
      {&kGlobal, "0x00010000", 0x10000, "at the end of the image"},
      {&kGlobal, "0x00000100", 0x100, "inside the headers"},
      {&kGlobal, "0x00001000", 0x1000, "in the code"},
      {&kTable, "0x00001000", 0x1000, "in the code"},
      {&kTable, "0x00009000", 0x9000, "at a global: its entries are not code"},
      {&kTable, "0x0000A004", 0xA004, "not aligned"},
      {&kTable, "0x00020000", 0x20000, "past the end"},
  };
  for (const Case& c : cases) {
    // Replaces the line corrected by the previous case of the same entry, so each case starts from
    // a wrong one. The memo is not reset, so later cases of an entry can be answered from it.
    Cache(c.entry->name, c.stored);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Resolve(*c.entry), image.base() + c.entry->right) << c.entry->name << " " << c.why;
    const std::vector<std::string> log = lw_test::Lines(testing::internal::GetCapturedStdout());
    // The whole output is compared, so a second complaint or any other line fails the case.
    EXPECT_EQ(log, std::vector<std::string>{Complaint(c.entry->name, c.read)})
        << c.entry->name << " " << c.why;
    EXPECT_EQ(Cached(c.entry->name), Right(*c.entry)) << c.entry->name << " " << c.why;
  }
}

TEST_F(CachedValueTest, ALineThatFitsIsUsedWithoutAScanALogLineOrAWrite) {
  for (const Entry* entry : {&kFunction, &kCall, &kGlobal, &kTable}) {
    // Spaced as no writer of ours spaces it: a rewrite would show.
    const std::string text =
        "[010A0A30]\n" + std::string(entry->name) + " = " + Right(*entry) + "\n; kept as it is\n";
    lw_test::WriteFile(cachePath, text);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Resolve(*entry), image.base() + entry->right) << entry->name;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << entry->name;
    // A scan leaves its pattern in the memo. The four entries share one memo, so it has to stay
    // empty through the whole loop.
    EXPECT_EQ(memo.Size(), 0u) << entry->name << ": no scan";
    EXPECT_EQ(lw_test::ReadFile(cachePath), text) << entry->name << ": not rewritten";
  }
}

TEST_F(CachedValueTest, ADecimalLineIsRewrittenInHex) {
  char decimal[16];
  // Gives 4096: the right address in another spelling. It is accepted without a scan, and only the
  // text is replaced.
  std::snprintf(decimal, sizeof decimal, "%u", kFunction.right);
  Cache(kFunction.name, decimal);
  EXPECT_EQ(Resolve(kFunction), image.base() + kFunction.right);
  EXPECT_EQ(memo.Size(), 0u);
  EXPECT_EQ(Cached(kFunction.name), "0x00001000");
}

TEST_F(CachedValueTest, AWrongLineBeforeTheRightOneIsTheOneReadAndCorrected) {
  lw_test::WriteFile(cachePath, "[010A0A30]\nFn=0x00002000\nFn=0x00001000\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(Resolve(kFunction), image.base() + 0x1000);
  EXPECT_EQ(lw_test::Lines(testing::internal::GetCapturedStdout()),
            std::vector<std::string>{Complaint("Fn", 0x2000)});
  // Reading also answers with the first Fn line, so this shows that line was corrected. Had only
  // the second been touched, 0x00002000 would come back.
  EXPECT_EQ(Cached("Fn"), "0x00001000");
}

TEST_F(CachedValueTest, AnAddressHeldByAnEarlierSiteIsFoundAgain) {
  // A second table cached at the first one's address: a fine table, but not
  // this one.
  lw_test::TestImage& img = image;
  // 0xB000 is aligned, in the data, and its slots lead into the code, so distinctFrom is the one
  // rule that can turn it down.
  const std::uintptr_t first = img.base() + 0xB000;
  for (std::uint32_t slot = 0; slot < 4; ++slot)
    img.Put64(0xB000 + 8 * slot, img.base() + 0x6800 + 0x10 * slot);
  CacheRule rule = RuleOf(kTable);
  // Full addresses, not offsets from the base as in the cache file.
  const std::uintptr_t earlier[] = {first};
  rule.distinctFrom = earlier;
  Cache(kTable.name, "0x0000B000");
  testing::internal::CaptureStdout();
  EXPECT_EQ(Resolve(kTable, rule), img.base() + kTable.right);
  EXPECT_EQ(lw_test::Lines(testing::internal::GetCapturedStdout()),
            std::vector<std::string>{Complaint("Table", 0xB000)});
  // Without the earlier site the same line is taken as it stands.
  Cache(kTable.name, "0x0000B000");
  // The counterpart: with the plain rule the line is accepted, so the refusal above came from
  // distinctFrom alone.
  EXPECT_EQ(Resolve(kTable), first);
}

// Memory mapped right below the image, like another plugin's stub.
class BelowTheImage {
 public:
  explicit BelowTheImage(std::uintptr_t imageBase) {
    // Tries 64 KiB below the image, then doubles the distance up to 16 MiB, and stops at the first
    // free place.
    for (std::uintptr_t distance = 0x10000; distance <= 0x1000000 && !block_; distance *= 2) {
      void* want = reinterpret_cast<void*>(imageBase - distance);
      void* got = mmap(want, 0x1000, PROT_READ | PROT_WRITE | PROT_EXEC,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
      // A kernel that does not know MAP_FIXED_NOREPLACE takes the address as a hint and may map
      // elsewhere. Such a block is given back and the next distance tried.
      if (got == want) {
        block_ = got;
        // The distance negated in 32 bits: 0x10000 below the image becomes 0xFFFF0000.
        offset_ = static_cast<std::uint32_t>(0u - static_cast<std::uint32_t>(distance));
      } else if (got != MAP_FAILED) {
        munmap(got, 0x1000);
      }
    }
  }
  ~BelowTheImage() {
    if (block_) munmap(block_, 0x1000);
  }
  bool Mapped() const { return block_ != nullptr; }
  std::uintptr_t Address() const { return reinterpret_cast<std::uintptr_t>(block_); }
  std::uint32_t StoredOffset() const { return offset_; }
  // The page stays mapped and readable at the same address, so the lost right to execute is the
  // only difference a check can see. Call it only when Mapped().
  void MakeDataOnly() { mprotect(block_, 0x1000, PROT_READ | PROT_WRITE); }

 private:
  void* block_ = nullptr;
  std::uint32_t offset_ = 0;
};

TEST_F(CachedValueTest, ACallTargetBelowTheImageReadsBackToTheSameAddress) {
  BelowTheImage stub(image.base());
  if (!stub.Mapped()) GTEST_SKIP() << "nothing free below the test image";
  // Cold: the call in the code leads to the stub; the line holds the 32-bit
  // two's complement of the distance.
  Plant({kCall.name, kCall.pattern, 1, 5, CachedPlace::kCallTarget,
         static_cast<std::uint32_t>(stub.Address() - image.base())},
        0x3000);
  // No line is cached yet, so the address comes from the planted call. With the stub 0x10000
  // below, the displacement is 0xFFFF0000 - 0x3005 = 0xFFFECFFB, a negative number that leads back
  // past the base.
  EXPECT_EQ(Resolve(kCall), stub.Address());
  char stored[16];
  std::snprintf(stored, sizeof stored, "0x%08X", stub.StoredOffset());
  EXPECT_EQ(Cached(kCall.name), stored);
  EXPECT_EQ(memo.Size(), 1u);

  // Warm: the same address, from the file alone.
  lw::address::SignatureMatchMemo warmMemo;
  // The fixture's memo already holds this pattern from the cold start, so a fresh one is needed to
  // show that nothing was scanned.
  ResolverContext warm = Context();
  warm.memo = &warmMemo;
  testing::internal::CaptureStdout();
  // The stored 32 bits must be taken as signed. Read as unsigned, 0xFFFF0000 would point almost 4
  // GiB above the image instead of 64 KiB below it.
  EXPECT_EQ(
      lw::address::ResolveAddressIn(warm, RuleOf(kCall), kCall.name, {}, kCall.pattern, 0, 1, 5),
      stub.Address());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(warmMemo.Size(), 0u);

  // Memory there that does not run is no stub: found again.
  stub.MakeDataOnly();
  lw::address::SignatureMatchMemo thirdMemo;
  warm.memo = &thirdMemo;
  testing::internal::CaptureStdout();
  // Only the cached line is refused. The call in the code still leads to the stub, so the scan
  // ends at the same address.
  EXPECT_EQ(
      lw::address::ResolveAddressIn(warm, RuleOf(kCall), kCall.name, {}, kCall.pattern, 0, 1, 5),
      stub.Address());
  EXPECT_EQ(lw_test::Lines(testing::internal::GetCapturedStdout()),
            std::vector<std::string>{Complaint("Call", stub.StoredOffset())});
  EXPECT_EQ(thirdMemo.Size(), 1u);
}

TEST(ImageBounds, FromTheHeaders) {
  lw_test::TestImage image(kCodeSize, kImageSize);
  image.Put32(lw_test::TestImage::kNtHeaders + 0x2C, kCodeBegin);
  image.Put32(lw_test::TestImage::kNtHeaders + 0x54, kCodeBegin);
  const lw::address::ImageBounds bounds = lw::address::BoundsOfImage(image.base());
  EXPECT_EQ(bounds.end - bounds.begin, kImageSize);
  EXPECT_EQ(bounds.codeBegin - bounds.begin, kCodeBegin);
  EXPECT_EQ(bounds.codeEnd - bounds.codeBegin, kCodeSize);
  // The ends are exclusive and the length counts: four bytes starting at codeEnd - 4 just fit,
  // five reach one byte too far.
  EXPECT_TRUE(bounds.InCode(bounds.codeEnd - 4, 4));
  EXPECT_FALSE(bounds.InCode(bounds.codeEnd - 4, 5));
  EXPECT_FALSE(bounds.Contains(bounds.end - 4, 5));
  EXPECT_FALSE(bounds.Contains(bounds.begin - 1, 1));
}

}  // namespace

// A cached entry is derived again from the place its pattern matched (its
// site), whatever its own line says: a lying, cut or stale line is corrected
// without a scan when its site still proves the entry, and found again by a
// scan when the site does not. Either way the load names it in one log line.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "address/cache_key.h"
#include "address/cache_session.h"
#include "address/image_bounds.h"
#include "address/resolve_context.h"
#include "platform/platform.h"
#include "test_resolver_support.h"

namespace {

using lw::address::ResolverContext;

// Has to spell the same number as runtimeVersion in Context. One test below repeats it as literal
// text in its files, so a change here has to be made there too.
constexpr const char* kSection = "010A0A30";

// An image with headers up to 0x400, code from there for 0x8000 bytes, data
// after it to 0x10000; one planted copy of each kind of entry.
constexpr std::uint32_t kCodeBegin = 0x400;
// Code therefore runs from 0x400 up to, not including, 0x8400. The patterns are planted below that
// end, while the globals and tables lie from 0x9000 on, in the data.
constexpr std::uint32_t kCodeSize = 0x8000;
constexpr std::uint32_t kImageSize = 0x10000;

// A displacementOffset of 0 means the entry's address is the match itself, so site and right are
// equal. Otherwise the address is site + instructionLength + the signed 32-bit value stored at
// site + displacementOffset.
struct Entry {
  const char* name;
  const char* pattern;
  std::int32_t displacementOffset;
  std::int32_t instructionLength;
  std::uint32_t site;   // where the pattern is planted, from the base
  std::uint32_t right;  // what it resolves to, from the base
};

const Entry kFunction{"Fn", "40 53 48 83 EC 20 8B D9", 0, 0, 0x1000, 0x1000};
const Entry kOther{"Other", "48 89 5C 24 08 57 48 83", 0, 0, 0x2000, 0x2000};
// The E8 at 0x3000 has its displacement at 0x3001 and ends at 0x3005, so Plant stores 0x5000 -
// 0x3005 = 0x1FFB. The question marks cover those four bytes, so a match says nothing about where
// the call leads.
const Entry kCall{"Call", "E8 ? ? ? ? 48 8B D8 48 85 C0 75", 1, 5, 0x3000, 0x5000};
const Entry kOtherCall{"OtherCall", "E8 ? ? ? ? 33 FF 45 33 C9", 1, 5, 0x3100, 0x5100};
const Entry kGlobal{"g_x", "48 8B 05 ? ? ? ? 48 85 C0 74 0C", 3, 7, 0x4000, 0x9000};
const Entry kOtherGlobal{"g_y", "48 8B 0D ? ? ? ? 4C 8D 43 38", 3, 7, 0x4100, 0x9008};
// This pattern and the next share their first eight positions and differ at the ninth, 8B against
// 89. A check that stopped at the instruction would take one table's site for the other's.
const Entry kTable{"Table", "48 8D 05 ? ? ? ? 48 8B D9 C6 41 08 01", 3, 7, 0x4200, 0xA000};
const Entry kOtherTable{"OtherTable", "48 8D 05 ? ? ? ? 48 89 03 48 8D 05", 3, 7, 0x4300, 0xA100};
const Entry* const kEntries[] = {&kFunction, &kOther,       &kCall,  &kOtherCall,
                                 &kGlobal,   &kOtherGlobal, &kTable, &kOtherTable};

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

std::string FoundAgain(const char* first, unsigned count = 1) {
  return "address cache: entries found again, their lines did not prove them: " +
         std::to_string(count) + " (first: " + first + ")";
}
std::string Corrected(const char* first, unsigned count = 1) {
  return "address cache: entries corrected from their sites: " + std::to_string(count) +
         " (first: " + first + ")";
}

// A start of the program is imitated by writing the cache file, taking an empty memo and
// resolving. The outcome is then read from the address, the captured log, the file and the memo's
// size, which grows when a pattern is scanned for and so stands for the number of scans.
class SiteProofTest : public ::testing::Test {
 protected:
  lw_test::TestImage image{kCodeSize, kImageSize};
  lw_test::TempDir dir;
  std::string cachePath = dir.File("Lanternwick.mem");
  // A fresh one for each start (NewMemo).
  std::unique_ptr<lw::address::SignatureMatchMemo> memoHolder =
      std::make_unique<lw::address::SignatureMatchMemo>();
  // A plain copy of the holder's pointer, so both have to change together. NewMemo destroys the
  // previous memo, and a context built before it would keep a dangling pointer; Resolve therefore
  // builds its context anew.
  lw::address::SignatureMatchMemo* memo = memoHolder.get();
  void NewMemo() {
    memoHolder = std::make_unique<lw::address::SignatureMatchMemo>();
    memo = memoHolder.get();
  }
  lw::address::ScanRegion region = lw::address::ImageRegionAt(image.base());

  void SetUp() override {
    constexpr std::uint32_t nt = lw_test::TestImage::kNtHeaders;
    // The offsets count from the PE signature. The optional header starts 0x18 bytes after it,
    // with BaseOfCode at 0x14 and SizeOfHeaders at 0x3C inside it, which gives 0x2C and 0x54.
    image.Put32(nt + 0x2C, kCodeBegin);  // BaseOfCode
    image.Put32(nt + 0x54, kCodeBegin);  // SizeOfHeaders
    for (const Entry* entry : kEntries) Plant(*entry, entry->site);
  }

  // Writes 0x90 at the wildcards first and then lays the displacement over them; the other order
  // would wipe it out. The subtraction is unsigned and wraps, so a target below the site works
  // too.
  void Plant(const Entry& entry, std::uint32_t at) {
    std::string bytes, mask;
    lw::address::ParsePattern(entry.pattern, std::strlen(entry.pattern), &bytes, &mask);
    for (std::size_t i = 0; i < bytes.size(); ++i)
      *image.at(at + i) = mask[i] == 'x' ? static_cast<std::uint8_t>(bytes[i]) : 0x90;
    if (entry.displacementOffset != 0)
      image.Put32(at + entry.displacementOffset,
                  entry.right - (at + static_cast<std::uint32_t>(entry.instructionLength)));
  }

  // Leaves session unset, so a resolve through this context logs and writes the file at once. The
  // context points into the fixture, so cachePath must not change while one is in use.
  ResolverContext Context() {
    ResolverContext c;
    c.imageBase = image.base();
    c.runtimeVersion = 0x010A0A30;
    c.cachePath = cachePath.c_str();
    c.section = kSection;
    c.memo = memo;
    c.region = &region;
    return c;
  }

  std::uintptr_t Resolve(const Entry& entry) {
    return lw::address::ResolveAddressIn(Context(), entry.name, {}, entry.pattern, 0,
                                         entry.displacementOffset, entry.instructionLength);
  }

  // With no displacement to follow, the value in the entry's own line is also the place to check,
  // so no site line is written for it.
  static bool OwnSite(const Entry& entry) { return entry.displacementOffset == 0; }

  // The file a cold start of this one entry leaves: its line and its site's.
  std::string RightFile(const Entry& entry) {
    std::string text =
        std::string("[") + kSection + "]\r\n" + entry.name + "=" + Hex(entry.right) + "\r\n";
    if (!OwnSite(entry)) text += lw::address::SiteKey(entry.name) + "=" + Hex(entry.site) + "\r\n";
    return text;
  }
  std::string File(const Entry& entry, const std::string& value, const std::string& site) {
    std::string text = std::string("[") + kSection + "]\r\n";
    if (!value.empty()) text += std::string(entry.name) + "=" + value + "\r\n";
    if (!site.empty()) text += lw::address::SiteKey(entry.name) + "=" + site + "\r\n";
    return text;
  }

  // Resolves the entry from the file and checks the address, the log, whether
  // it scanned, and that the file was corrected.
  void Expect(const Entry& entry, const std::string& file, const std::vector<std::string>& log,
              bool scans, const std::string& why) {
    SCOPED_TRACE(std::string(entry.name) + ": " + why);
    lw_test::WriteFile(cachePath, file);
    // Needed on each call, as a match remembered from the previous case would hide whether this
    // one scanned.
    NewMemo();
    testing::internal::CaptureStdout();
    EXPECT_EQ(Resolve(entry), image.base() + entry.right);
    EXPECT_EQ(lw_test::Lines(testing::internal::GetCapturedStdout()), log);
    EXPECT_EQ(memo->Size(), scans ? 1u : 0u);
    EXPECT_EQ(lw_test::ReadFile(cachePath), RightFile(entry));
  }
};

TEST_F(SiteProofTest, AValueNotProvenByItsSiteIsFoundAgainAndCorrected) {
  struct Case {
    const Entry* entry;
    std::string value;
    std::string site;  // for entries that are their own site: unused
    const char* why;
  };
  // The lines fail in different ways. 0x0000100 lost a digit and reads as 0x100, below the code at
  // 0x400. 0x00001002 and 0x00003001 lie in code, but the bytes there do not match; 0x00007FFE is
  // below the code's end at 0x8400 too, so bytes rather than bounds reject it. The kCall rows with
  // a right value show that the value alone is not enough.
  const Case cases[] = {
      {&kFunction, "0x00020000", "", "past the end of the image"},
      {&kFunction, "0x00000039", "", "cut short: inside the headers"},
      {&kFunction, "0x0000100", "", "cut short by one digit"},
      {&kFunction, "0x00002000", "", "at another row's bytes"},
      {&kFunction, "0x00001002", "", "in the middle of its instruction"},
      {&kFunction, "0x00009000", "", "in the data"},
      {&kFunction, "0xFFFFFFFF", "", "huge"},
      {&kFunction, "-5", "", "negative"},
      {&kCall, "0x00005000", "", "right value, but no site line (an earlier version's file)"},
      {&kCall, "0x00005000", "0x0000300", "site cut short"},
      {&kCall, "0x00005000", "0x00003001", "site one byte into the pattern"},
      {&kCall, "0x00005000", "0x00003100", "site at another call's pattern"},
      {&kCall, "0x00005000", "0x00009000", "site in the data"},
      {&kCall, "0x00005000", "0x00000010", "site inside the headers"},
      {&kCall, "0x00005000", "0x80000000", "site 2 GiB away"},
      {&kCall, "0x00005000", "garbage", "site not a number"},
      {&kCall, "", "0x00007FFE", "only a site line, where nothing matches"},
      {&kGlobal, "0x00009000", "0x00004100", "site at another global's pattern"},
      {&kTable, "0x0000A000", "0x00004300", "site at another table's pattern"},
      {&kTable, "0x0000A008", "0x00004201", "shifted table and site"},
  };
  for (const Case& c : cases) {
    const bool ownSite = OwnSite(*c.entry);
    Expect(*c.entry, File(*c.entry, c.value, ownSite ? "" : c.site), {FoundAgain(c.entry->name)},
           true, c.why);
  }
}

TEST_F(SiteProofTest, ASiteThatMatchesDerivesTheAddressWhateverTheValueSays) {
  struct Case {
    const Entry* entry;
    std::string value;
    const char* why;
  };
  // 0x100005000 cut to 32 bits would be 0x5000, and 20480 and 4096 are 0x5000 and 0x1000. All
  // three still count as wrong and are rewritten in the eight-digit form. kFunction can appear
  // here just with its right number spelled differently, since another number would move its site.
  const Case cases[] = {
      {&kCall, "0x0000500", "cut short"},
      {&kCall, "0x00005001", "one byte into its function"},
      {&kCall, "0x00005100", "at another row's function"},
      {&kCall, "0x100005000", "33 bits, wrapping to the right value"},
      {&kCall, "20480", "the right value in decimal"},
      {&kCall, "", "its own line missing"},
      {&kGlobal, "0x00009008", "at another global"},
      {&kGlobal, "0x00009001", "at an odd address"},
      {&kTable, "0x0000A100", "at another class's table"},
      {&kTable, "0x0000A008", "shifted by one slot"},
      {&kFunction, "4096", "its own site in decimal"},
  };
  for (const Case& c : cases) {
    const std::string site = OwnSite(*c.entry) ? "" : Hex(c.entry->site);
    Expect(*c.entry, File(*c.entry, c.value, site), {Corrected(c.entry->name)}, false, c.why);
  }
}

TEST_F(SiteProofTest, ARightFileIsReadWithoutAScanALogLineOrAWrite) {
  // NewMemo is not called between the entries, so the check for an empty memo covers the entries
  // before as well as the current one.
  for (const Entry* entry : kEntries) {
    // Spaced as no writer of ours spaces it: a rewrite would show.
    std::string text =
        std::string("[") + kSection + "]\n" + entry->name + " = " + Hex(entry->right) + "\n";
    if (!OwnSite(*entry))
      text += lw::address::SiteKey(entry->name) + "= " + Hex(entry->site) + "\n";
    text += "; kept as it is\n";
    lw_test::WriteFile(cachePath, text);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Resolve(*entry), image.base() + entry->right) << entry->name;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << entry->name;
    EXPECT_EQ(memo->Size(), 0u) << entry->name << ": no scan";
    EXPECT_EQ(lw_test::ReadFile(cachePath), text) << entry->name << ": not rewritten";
  }
}

TEST_F(SiteProofTest, AWrongLineBeforeTheRightOneIsTheOneReadAndCorrected) {
  lw_test::WriteFile(cachePath, "[010A0A30]\r\nFn=0x00002000\r\nFn=0x00001000\r\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(Resolve(kFunction), image.base() + 0x1000);
  EXPECT_EQ(lw_test::Lines(testing::internal::GetCapturedStdout()),
            std::vector<std::string>{FoundAgain("Fn")});
  // The first of two equal keys is the one read and the one rewritten. The second keeps its text,
  // and both now hold the same value.
  EXPECT_EQ(lw_test::ReadFile(cachePath), "[010A0A30]\r\nFn=0x00001000\r\nFn=0x00001000\r\n");

  // A wrong site line before the right one: read first, so found again.
  lw_test::WriteFile(cachePath,
                     "[010A0A30]\r\nCall=0x00005000\r\nCall@site=0x00003100\r\n"
                     "Call@site=0x00003000\r\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(Resolve(kCall), image.base() + 0x5000);
  EXPECT_EQ(lw_test::Lines(testing::internal::GetCapturedStdout()),
            std::vector<std::string>{FoundAgain("Call")});
}

TEST_F(SiteProofTest, OneSessionNamesEveryEntryInOneLineAndWritesOnce) {
  // Two lying values, one lying site, the rest right.
  std::string text = std::string("[") + kSection + "]\r\n";
  // kCall and kGlobal keep right sites under wrong values and end as corrected. kTable gets a
  // right value with site 1, inside the headers, and has to be scanned for. The order of kEntries
  // makes Call, not g_x, the first name logged.
  for (const Entry* entry : kEntries) {
    std::string value = Hex(entry->right), site = Hex(entry->site);
    if (entry == &kCall || entry == &kGlobal) value = "0x00000001";
    if (entry == &kTable) site = "0x00000001";
    text += std::string(entry->name) + "=" + value + "\r\n";
    if (!OwnSite(*entry)) text += lw::address::SiteKey(entry->name) + "=" + site + "\r\n";
  }
  text += "Unknown=kept\r\n";
  lw_test::WriteFile(cachePath, "[Other]\r\nx=1\r\n" + text);

  ResolverContext context = Context();
  lw::address::CacheSession session(context);
  context.session = &session;
  testing::internal::CaptureStdout();
  for (const Entry* entry : kEntries)
    EXPECT_EQ(lw::address::ResolveAddressIn(context, entry->name, {}, entry->pattern, 0,
                                            entry->displacementOffset, entry->instructionLength),
              image.base() + entry->right)
        << entry->name;
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "nothing logged before the end";
  EXPECT_NE(lw_test::ReadFile(cachePath).find("Call=0x00000001"), std::string::npos)
      << "nothing written before the end";
  testing::internal::CaptureStdout();
  session.Finish();
  // A second call must add no log line. The scanned entry is reported first although Call was
  // resolved before Table.
  session.Finish();
  EXPECT_EQ(lw_test::Lines(testing::internal::GetCapturedStdout()),
            (std::vector<std::string>{FoundAgain("Table"), Corrected("Call", 2)}));
  EXPECT_EQ(memo->Size(), 1u) << "only the table was scanned";

  std::string right = std::string("[Other]\r\nx=1\r\n[") + kSection + "]\r\n";
  for (const Entry* entry : kEntries) {
    right += std::string(entry->name) + "=" + Hex(entry->right) + "\r\n";
    if (!OwnSite(*entry))
      right += lw::address::SiteKey(entry->name) + "=" + Hex(entry->site) + "\r\n";
  }
  right += "Unknown=kept\r\n";
  EXPECT_EQ(lw_test::ReadFile(cachePath), right);
}

// Memory mapped right below the image, like another plugin's stub.
class BelowTheImage {
 public:
  // Tries 64 KB below the image, then doubles the distance up to 16 MB, well within reach of a
  // 32-bit displacement. MAP_FIXED_NOREPLACE makes a taken address fail instead of replacing its
  // mapping; a kernel that does not know the flag may answer with another address, and that block
  // is given back.
  explicit BelowTheImage(std::uintptr_t imageBase) {
    for (std::uintptr_t distance = 0x10000; distance <= 0x1000000 && !block_; distance *= 2) {
      void* want = reinterpret_cast<void*>(imageBase - distance);
      void* got = mmap(want, 0x1000, PROT_READ | PROT_WRITE | PROT_EXEC,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
      if (got == want) {
        block_ = got;
        // The offset from the image base wraps modulo 2^32: a distance of 0x10000 gives
        // 0xFFFF0000.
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

 private:
  void* block_ = nullptr;
  std::uint32_t offset_ = 0;
};

// The call's target is covered by wildcards, so a hook placed there by someone else changes the
// address without disproving the site. A target below the image and table slots pointing out of it
// have to be accepted as they are.
TEST_F(SiteProofTest, AnotherPluginsHooksAreTheGamesState) {
  BelowTheImage stub(image.base());
  if (!stub.Mapped()) GTEST_SKIP() << "nothing free below the test image";
  // The call leads to the other plugin's stub; the table's entries to its
  // functions, outside the game's code.
  image.Put32(kCall.site + 1,
              static_cast<std::uint32_t>(stub.Address() - (image.base() + kCall.site + 5)));
  for (std::uint32_t slot = 0; slot < 4; ++slot)
    image.Put64(kTable.right + 8 * slot, stub.Address());

  // Cold: the call's target is the stub, written as the 32-bit two's
  // complement of its distance below the image.
  lw_test::WriteFile(cachePath, "");
  EXPECT_EQ(Resolve(kCall), stub.Address());
  EXPECT_EQ(Resolve(kTable), image.base() + kTable.right);
  const std::string cold = lw_test::ReadFile(cachePath);
  EXPECT_NE(cold.find("Call=" + Hex(stub.StoredOffset())), std::string::npos) << cold;

  // Warm, three times: the same addresses, no scan, no log line, no write.
  for (int start = 0; start < 3; ++start) {
    // The cold start left two scanned matches in the memo; without a new one the size of 0 below
    // could not hold.
    NewMemo();
    testing::internal::CaptureStdout();
    EXPECT_EQ(Resolve(kCall), stub.Address());
    EXPECT_EQ(Resolve(kTable), image.base() + kTable.right);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(memo->Size(), 0u);
    EXPECT_EQ(lw_test::ReadFile(cachePath), cold);
  }

  // The other plugin's stub moved: the new target, written back, no scan.
  image.Put32(kCall.site + 1,
              static_cast<std::uint32_t>(stub.Address() + 0x10 - (image.base() + kCall.site + 5)));
  testing::internal::CaptureStdout();
  EXPECT_EQ(Resolve(kCall), stub.Address() + 0x10);
  EXPECT_EQ(lw_test::Lines(testing::internal::GetCapturedStdout()),
            std::vector<std::string>{Corrected("Call")});
  EXPECT_EQ(memo->Size(), 0u);
  EXPECT_NE(lw_test::ReadFile(cachePath).find("Call=" + Hex(stub.StoredOffset() + 0x10)),
            std::string::npos);
}

TEST_F(SiteProofTest, ADisplacementPastThePatternIsReadAsTheScanReadsIt) {
  // A call 25 bytes after the match, past its 21 bytes, as one row has it.
  const char* pattern = "25 ? ? ? ? 4C 8D 4D F0 4C 8D 05 ? ? ? ? 3C 0A 0F 94 C0";
  std::string bytes, mask;
  lw::address::ParsePattern(pattern, std::strlen(pattern), &bytes, &mask);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    *image.at(0x6000 + i) = mask[i] == 'x' ? static_cast<std::uint8_t>(bytes[i]) : 0x90;
  *image.at(0x6000 + 25) = 0xE8;
  // The call ends at 0x6000 + 30 = 0x601E and leads back to 0x5200, so the stored value is -0xE1E,
  // or 0xFFFFF1E2.
  image.Put32(0x6000 + 26, 0x5200 - (0x6000 + 25 + 5));
  lw_test::WriteFile(cachePath, "");
  EXPECT_EQ(lw::address::ResolveAddressIn(Context(), "SetMember", {}, pattern, 25, 1, 5),
            image.base() + 0x5200);
  NewMemo();
  // With an empty memo, this resolve has the cached lines and the image to go by. It has to apply
  // the 25 before it reads the displacement, though that lies outside the bytes the pattern
  // checks.
  EXPECT_EQ(lw::address::ResolveAddressIn(Context(), "SetMember", {}, pattern, 25, 1, 5),
            image.base() + 0x5200);
  EXPECT_EQ(memo->Size(), 0u);
}

TEST(ImageBounds, FromTheHeaders) {
  lw_test::TestImage image(kCodeSize, kImageSize);
  image.Put32(lw_test::TestImage::kNtHeaders + 0x2C, kCodeBegin);
  image.Put32(lw_test::TestImage::kNtHeaders + 0x54, kCodeBegin);
  // Ranges are half open: codeEnd is 0x8400 from the base, and the four bytes before it are code,
  // while a fifth would cross it. The byte before begin is tried as well, because an unsigned
  // difference from begin would wrap there to a huge value.
  const lw::address::ImageBounds bounds = lw::address::BoundsOfImage(image.base());
  EXPECT_EQ(bounds.end - bounds.begin, kImageSize);
  EXPECT_EQ(bounds.codeBegin - bounds.begin, kCodeBegin);
  EXPECT_EQ(bounds.codeEnd - bounds.codeBegin, kCodeSize);
  EXPECT_TRUE(bounds.InCode(bounds.codeEnd - 4, 4));
  EXPECT_FALSE(bounds.InCode(bounds.codeEnd - 4, 5));
  EXPECT_FALSE(bounds.Contains(bounds.end - 4, 5));
  EXPECT_FALSE(bounds.Contains(bounds.begin - 1, 1));
}

}  // namespace

// Pattern text, its hash and the match memo.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "address/pattern.h"
#include "address/scan.h"

namespace {

using lw::address::ParsePattern;
using lw::address::PatternTextHash;
using lw::address::SignatureMatchMemo;
using lw::address::SignaturePattern;

std::string Hex(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", c);
    out += buf;
  }
  return out;
}

struct ParseCase {
  const char* text;
  const char* bytes;  // as "E8 00 48"
  const char* mask;
};

TEST(ParsePattern, FollowsTheTextRules) {
  const ParseCase cases[] = {
      {"E8 ? ? ? ? 48 8B", "E8 00 00 00 00 48 8B", "x????xx"},
      {"??", "00 00", "??"},
      {"e8 4a", "E8 4A", "xx"},
      {"4 8", "48", "x"},            // a space does not break a pair
      {"4?8", "00 48", "?x"},        // the wildcard comes out first
      {"a?b?c", "00 AB 00", "?x?"},  // and the pending nibble survives it
      {"48 8", "48", "x"},           // a lone last digit is dropped
      {"48,8B", "48 8B", "xx"},      // other characters are skipped
      {"E8??48", "E8 00 00 48", "x??x"},
      {"0x48", "04", "x"},          // no "0x" prefix: 'x' is just skipped
      {"48 G8 8B", "48 88", "xx"},  // 'G' is not a digit
      {"\xC8\xB8 48", "48", "x"},   // bytes above 0x7F are not digits
      {"", "", ""},
      {"  ,;zz", "", ""},
  };
  for (const ParseCase& c : cases) {
    std::string bytes, mask;
    ParsePattern(c.text, std::strlen(c.text), &bytes, &mask);
    EXPECT_EQ(Hex(bytes), c.bytes) << "text '" << c.text << "'";
    EXPECT_EQ(mask, c.mask) << "text '" << c.text << "'";
  }
}

TEST(ParsePattern, ReadsOnlyTheGivenLength) {
  SignatureMatchMemo memo;
  const char* text = "48 8B CC";
  SignaturePattern p(text, 5, memo);  // "48 8B"
  EXPECT_EQ(Hex(p.bytes), "48 8B");
  EXPECT_EQ(p.length, 2u);
  EXPECT_EQ(p.mask.size(), p.length);
  EXPECT_EQ(p.textHash, PatternTextHash("48 8B", 5));
  EXPECT_FALSE(p.done);
  EXPECT_TRUE(p.matches.empty());
}

TEST(PatternTextHash, IsFnv1OverSignedCharacters) {
  // The published 64-bit FNV-1 vectors for ASCII text.
  EXPECT_EQ(PatternTextHash("", 0), 0xcbf29ce484222325ull);
  EXPECT_EQ(PatternTextHash("a", 1), 0xaf63bd4c8601b7beull);
  EXPECT_EQ(PatternTextHash("foobar", 6), 0x340d8765a4dda9c2ull);
  // A character above 0x7F is sign-extended before the XOR: it differs from
  // the unsigned FNV-1 value in exactly the upper 56 bits.
  const std::uint64_t unsignedFnv1 = 0xaf63bd4c8601b75full;  // FNV-1 of the byte 0x80
  EXPECT_EQ(PatternTextHash("\x80", 1), unsignedFnv1 ^ 0xFFFFFFFFFFFFFF00ull);
  // Spaces count: the same bytes written differently are different keys.
  EXPECT_NE(PatternTextHash("48 8B", 5), PatternTextHash("48  8B", 6));
}

TEST(MatchesAt, ComparesLiteralsAsUnsignedBytesAndSkipsWildcards) {
  SignatureMatchMemo memo;
  SignaturePattern p("FF ? 80", 7, memo);
  const std::uint8_t yes[] = {0xFF, 0x12, 0x80};
  const std::uint8_t no[] = {0xFF, 0x12, 0x7F};
  EXPECT_TRUE(p.MatchesAt(yes));
  EXPECT_FALSE(p.MatchesAt(no));
  SignaturePattern empty("", 0, memo);
  EXPECT_TRUE(empty.MatchesAt(no));  // nothing to compare
}

class MemoTest : public ::testing::Test {
 protected:
  static constexpr const char* kText = "48 8B ? 05";
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(64, 0xCC);
  SignatureMatchMemo memo;

  void Plant(std::size_t at) {
    const std::uint8_t code[] = {0x48, 0x8B, 0x77, 0x05};
    std::memcpy(buffer.data() + at, code, sizeof code);
  }
  std::uintptr_t Address(std::size_t at) const {
    return reinterpret_cast<std::uintptr_t>(buffer.data()) + at;
  }
  lw::address::ScanRegion Region() const {
    return lw::address::BufferRegion(buffer.data(), buffer.size());
  }
  std::vector<std::uintptr_t> MemoAddresses(std::uint64_t key) const {
    std::vector<std::uintptr_t> out;
    auto [first, last] = memo.Entries().equal_range(key);
    for (auto it = first; it != last; ++it) out.push_back(it->second.address);
    return out;
  }
};

TEST_F(MemoTest, SecondRecordOfAFoundTextIsDoneAtOnce) {
  Plant(10);
  SignaturePattern first(kText, std::strlen(kText), memo);
  lw::address::ScanIn(first, Region(), 1);
  ASSERT_EQ(first.matches, std::vector<std::uintptr_t>{Address(10)});
  EXPECT_TRUE(first.done);

  SignaturePattern second(kText, std::strlen(kText), memo);
  EXPECT_TRUE(second.done);
  EXPECT_EQ(second.matches, std::vector<std::uintptr_t>{Address(10)});
  Plant(40);  // a scan now would find 10 and 40; a done record does not scan
  lw::address::ScanIn(second, Region(), 0);
  EXPECT_EQ(second.matches, std::vector<std::uintptr_t>{Address(10)});
  EXPECT_EQ(memo.Size(), 1u);
}

TEST_F(MemoTest, ChangedBytesAreScannedAgainAndBothAddressesStay) {
  Plant(10);
  SignaturePattern first(kText, std::strlen(kText), memo);
  lw::address::ScanIn(first, Region(), 1);

  buffer[10] = 0xE8;  // as if a hook had been written over the match
  Plant(30);
  SignaturePattern second(kText, std::strlen(kText), memo);
  EXPECT_FALSE(second.done);
  EXPECT_TRUE(second.matches.empty());
  lw::address::ScanIn(second, Region(), 1);
  EXPECT_TRUE(second.done);
  EXPECT_EQ(second.matches, std::vector<std::uintptr_t>{Address(30)});
  EXPECT_EQ(MemoAddresses(first.textHash), (std::vector<std::uintptr_t>{Address(10), Address(30)}));
}

TEST_F(MemoTest, EqualKeysKeepInsertionOrderAndEveryVerifiedAddressIsUsed) {
  Plant(50);
  Plant(5);
  Plant(20);
  const std::uint64_t key = PatternTextHash(kText, std::strlen(kText));
  std::uintptr_t end = Address(buffer.size());
  memo.Insert(key, Address(50), end);
  memo.Insert(key, Address(12), end);  // bytes there do not match
  memo.Insert(key, Address(5), end);
  memo.Insert(key ^ 1, Address(20), end);  // another key
  memo.Insert(key, Address(20), end);
  EXPECT_EQ(MemoAddresses(key),
            (std::vector<std::uintptr_t>{Address(50), Address(12), Address(5), Address(20)}));

  SignaturePattern p(kText, std::strlen(kText), memo);
  EXPECT_TRUE(p.done);
  EXPECT_EQ(p.matches, (std::vector<std::uintptr_t>{Address(50), Address(5), Address(20)}));
}

TEST_F(MemoTest, EntryIsNotCheckedWhereThePatternWouldRunPastItsMemory) {
  Plant(60);  // the whole pattern fits: 60..63
  const std::uint64_t key = PatternTextHash(kText, std::strlen(kText));
  memo.Insert(key, Address(60), Address(63));  // but the entry says only 3 bytes are readable
  SignaturePattern p(kText, std::strlen(kText), memo);
  EXPECT_FALSE(p.done);
  EXPECT_TRUE(p.matches.empty());
}

}  // namespace

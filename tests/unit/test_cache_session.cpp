// The cache file's section as one load sees it: keys found without regard to
// case (ASCII only, as the profile functions match them), the first of two
// lines of a key answering, new lines put beside their entry, and the section
// written back once, in file order, only when a line changed. Also the parsed
// patterns a load keeps for the process.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "address/cache_session.h"
#include "address/parsed_pattern.h"
#include "address/pattern.h"
#include "address/resolve_context.h"
#include "test_files.h"

namespace {

using lw::address::CacheSession;
using lw::address::ParsedPattern;
using lw::address::ParsedPatternOf;
using lw::address::ResolverContext;

constexpr const char* kSection = "010A0A30";

class CacheSessionTest : public ::testing::Test {
 protected:
  CacheSessionTest() : path_(files_.File("Lanternwick.mem")) {
    context_.cachePath = path_.c_str();
    context_.section = kSection;
  }

  void Write(const std::string& text) { lw_test::WriteFile(path_, text); }
  std::string Read() const { return lw_test::ReadFile(path_); }

  lw_test::TempDir files_{"lw-cache-session"};
  std::string path_;
  ResolverContext context_;
};

TEST_F(CacheSessionTest, KeysAreFoundWithoutRegardToAsciiCaseAndTheFirstLineAnswers) {
  Write(std::string("[") + kSection +
        "]\r\n"
        "GFxValue::ObjectInterface::SetMember=0x00000001\r\n"
        "g_ui=0x00000002\r\n"
        "G_UI=0x00000003\r\n"
        "bare line\r\n"
        "Bare Line=0x00000004\r\n"
        "\xC3\x84x=0x00000005\r\n"
        "\xC1Long-Key-Past-Eight=0x00000006\r\n"
        "  spaced  =  0x00000007  \r\n");
  CacheSession session(context_);
  const struct {
    const char* key;
    const char* value;  // null: none
  } cases[] = {
      {"GFxValue::ObjectInterface::SetMember", "0x00000001"},
      {"gfxvalue::objectinterface::setmember", "0x00000001"},  // case in every 8-byte step
      {"GFXVALUE::OBJECTINTERFACE::SETMEMBER", "0x00000001"},
      {"GFxValue::ObjectInterface::SetMembe", nullptr},  // one short
      {"g_ui", "0x00000002"},
      {"G_Ui", "0x00000002"},  // the first of the two lines
      {"bare line", nullptr},  // no '=': the key's first line has no value
      {"\xC3\x84x", "0x00000005"},
      {"\xC3\xA4x", nullptr},  // only A-Z fold
      {"\xC3\x84X", "0x00000005"},
      {"\xE1long-key-past-eight", nullptr},  // a byte above 0x7F is not a letter
      {"\xC1LONG-KEY-PAST-EIGHT", "0x00000006"},
      {"spaced", "0x00000007"},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const auto found = session.Find(c.key);
    if (!c.value) {
      EXPECT_FALSE(found.has_value());
      continue;
    }
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, c.value);
    EXPECT_EQ(session.Find(CacheSession::KeyOf(c.key)), found);
  }
}

// A section's lines of each kind: entries, a bare key, an unknown key and a
// key that differs from an earlier one only in case.
constexpr const char* kLines =
    "A=0x00000001\r\n"
    "bare\r\n"
    "Unknown=kept as it is\r\n"
    "B=0x00000002\r\n"
    "a=0x000000FF\r\n";

TEST_F(CacheSessionTest, TheSectionIsWrittenOnceAndOnlyWhenALineChanged) {
  const std::string other = "[00010002]\r\nOld=0x00000009\r\n";
  const std::string original = other + "[" + kSection + "]\r\n" + kLines;
  Write(original);
  {
    // The same values: nothing is written.
    CacheSession session(context_);
    session.Set(CacheSession::KeyOf("A"), "0x00000001");
    session.Set(CacheSession::KeyOf("b"), "0x00000002");
    session.Finish();
  }
  EXPECT_EQ(Read(), original);
  {
    CacheSession session(context_);
    session.Set(CacheSession::KeyOf("bare"), "0x00000055");  // a bare line takes it
    EXPECT_EQ(session.Find("BARE"), "0x00000055");
    session.Finish();
    Write("changed meanwhile");
    session.Finish();  // once only
  }
  EXPECT_EQ(Read(), "changed meanwhile");
  Write(original);
  {
    CacheSession session(context_);
    session.Set(CacheSession::KeyOf("A@site"), "0x00000011", CacheSession::KeyOf("A"));
    session.Set(CacheSession::KeyOf("Tail"), "0x00000088", CacheSession::KeyOf("a@Site"),
                CacheSession::KeyOf("A"));
    session.Finish();
  }
  EXPECT_EQ(Read(), other + "[" + kSection +
                        "]\r\n"
                        "A=0x00000001\r\n"
                        "A@site=0x00000011\r\n"
                        "Tail=0x00000088\r\n"
                        "bare\r\n"
                        "Unknown=kept as it is\r\n"
                        "B=0x00000002\r\n"
                        "a=0x000000FF\r\n");
}

TEST_F(CacheSessionTest, LinesAreWrittenInTheOrderTheyWerePut) {
  const std::string original = std::string("[") + kSection + "]\r\n" + kLines;
  Write(original);
  {
    CacheSession session(context_);
    const auto key = [](const char* text) { return CacheSession::KeyOf(text); };
    session.Set(key("A@site"), "0x00000011", key("A"));
    session.Set(key("Before"), "0x00000044", {}, key("unknown"));
    session.Set(key("B@site"), "0x00000033", key("B"));
    session.Set(key("New"), "0x00000022", {}, key("B@site"));
    session.Set(key("bare"), "0x00000055");
    session.Set(key("a"), "0x00000066");
    session.Set(key("Last"), "0x00000077", key("Nowhere"));
    session.Set(key("Tail"), "0x00000088", key("Last"), key("A"));
    session.Finish();
  }
  EXPECT_EQ(Read(), std::string("[") + kSection +
                        "]\r\n"
                        "Tail=0x00000088\r\n"
                        "A=0x00000066\r\n"
                        "A@site=0x00000011\r\n"
                        "bare=0x00000055\r\n"
                        "Before=0x00000044\r\n"
                        "Unknown=kept as it is\r\n"
                        "B=0x00000002\r\n"
                        "New=0x00000022\r\n"
                        "B@site=0x00000033\r\n"
                        "a=0x000000FF\r\n"
                        "Last=0x00000077\r\n");
}

TEST_F(CacheSessionTest, ASectionFarBeyondALoadsLinesKeepsEveryKey) {
  // An empty file, then more lines than a load adds: every one is still
  // found, in order, and written.
  Write("");
  CacheSession session(context_);
  std::vector<std::string> keys;
  for (int i = 0; i < 3000; ++i) keys.push_back("Entry::Number" + std::to_string(i));
  for (std::size_t i = 0; i < keys.size(); ++i)
    session.Set(CacheSession::KeyOf(keys[i]), std::to_string(i));
  for (std::size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(keys[i]);
    ASSERT_EQ(session.Find(keys[i]), std::to_string(i));
  }
  session.Finish();
  const std::vector<std::string> lines = lw_test::Lines(Read());
  ASSERT_EQ(lines.size(), keys.size() + 1);
  for (std::size_t i = 0; i < keys.size(); ++i)
    ASSERT_EQ(lines[i + 1], keys[i] + "=" + std::to_string(i) + "\r");
}

TEST(ParsedPattern, IsTheParseOfTheTextEvenWhenAnotherTextTakesItsPlace) {
  // One buffer, two texts in turn: the second is not answered with the
  // first one's parse.
  char text[64];
  const char* const texts[] = {"48 8B ? ? 05", "E8 ? ? ? ? 90 90 C3", "48 8B ? ? 05"};
  for (const char* each : texts) {
    SCOPED_TRACE(each);
    std::strcpy(text, each);
    ParsedPattern scratch;
    const ParsedPattern& parsed = ParsedPatternOf(text, &scratch);
    std::string bytes, mask;
    lw::address::ParsePattern(each, std::strlen(each), &bytes, &mask);
    EXPECT_EQ(parsed.bytes, bytes);
    EXPECT_EQ(parsed.mask, mask);
    EXPECT_EQ(parsed.textHash, lw::address::PatternTextHash(each, std::strlen(each)));
  }
}

TEST(ParsedPattern, MatchesAndTheMemoAnswerAsASearchRecordDoes) {
  const unsigned char memory[] = {0x48, 0x8B, 0x11, 0x22, 0x05, 0x48, 0x8B, 0x33,
                                  0x44, 0x05, 0x48, 0x8B, 0x55, 0x66, 0x06, 0x00};
  const char* pattern = "48 8B ? ? 05";
  ParsedPattern scratch;
  const ParsedPattern& parsed = ParsedPatternOf(pattern, &scratch);
  lw::address::SignatureMatchMemo memo;
  EXPECT_EQ(lw::address::FirstRememberedMatch(memo, parsed), 0u);

  const auto at = [&](std::size_t i) { return reinterpret_cast<std::uintptr_t>(memory + i); };
  const std::uintptr_t end = at(sizeof memory);
  // Remembered: one that no longer matches, one too near the end, then two
  // that match; the first of those two is the answer, as the record's.
  memo.Insert(parsed.textHash, at(10), end);
  memo.Insert(parsed.textHash, at(12), end);
  memo.Insert(parsed.textHash, at(5), end);
  memo.Insert(parsed.textHash, at(0), end);
  lw::address::SignaturePattern record(pattern, std::strlen(pattern), memo);
  ASSERT_TRUE(record.done);
  EXPECT_EQ(lw::address::FirstRememberedMatch(memo, parsed), record.matches.front());
  EXPECT_EQ(record.matches.front(), at(5));
  for (std::size_t i = 0; i + parsed.Length() <= sizeof memory; ++i)
    EXPECT_EQ(parsed.MatchesAt(memory + i), record.MatchesAt(memory + i)) << i;
}

}  // namespace

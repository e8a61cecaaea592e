// The translation file loader over a resource stream in memory: the language,
// the skip rules of its lines, the shipped English file and the keys the item
// card code emits.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "translation/ini_setting.h"
#include "translation/translation_file.h"
#include "translation_fakes.h"

namespace {

using lw::translation::IsPlainLanguageCode;
using lw::translation::LoadTranslationFile;
using lw::translation::SettingType;
using lw_test::FakeTranslator;
using lw_test::FindTranslation;
using lw_test::TranslationGame;
using lw_test::Ucs2;

// Path the loader asks for when the language is English, which is also the key under which a test
// stores the file's bytes in the fake game. The tests share one path: they fill the game's files
// and setting collections, run LoadTranslationFile on a translator's bytes, then look keys up in
// the translator's table or compare the paths that were opened. Rows of a case table build their
// own game and translator, so nothing loaded by one row can satisfy the next.
constexpr const char* kEnglish = "Interface\\Translations\\Lanternwick_en.txt";

// A setting collection in the game's layout, with its nodes and settings.
class Collection {
 public:
  // Builds a 0x18-byte setting with the value pointer at 0x08 and the name pointer at 0x10. Only
  // the pointers are copied, so the strings behind them must outlive the load. A null name is
  // allowed and gives a nameless setting.
  void Add(const char* name, const void* value) {
    auto setting = std::make_unique<unsigned char[]>(0x18);
    std::memset(setting.get(), 0, 0x18);
    std::memcpy(setting.get() + 0x08, &value, sizeof value);
    std::memcpy(setting.get() + 0x10, &name, sizeof name);
    AddNode(setting.get());
    settings_.push_back(std::move(setting));
  }
  // Appends to the singly linked list, so nodes are visited in the order they were added. The
  // first node goes into the collection object itself and later ones are hung on the previous
  // node. A null setting makes an empty node, which a walk over the list has to step past.
  void AddNode(void* setting) {
    auto node = std::make_unique<lw::translation::SettingNode>();
    node->setting = setting;
    node->next = nullptr;
    if (nodes_.empty())
      lw::translation::collection::FirstNode::Write(object_, node.get());
    else
      nodes_.back()->next = node.get();
    nodes_.push_back(std::move(node));
  }
  void* Object() { return object_; }

 private:
  // Raw storage for the collection. Only the first-node field is ever written, and the rest stays
  // zero.
  alignas(16) unsigned char object_[0x130] = {};
  // Owns the settings and nodes that the object points to by raw pointer, so the collection must
  // stay alive while a load can read it. The heap blocks keep their addresses when the vectors
  // grow.
  std::vector<std::unique_ptr<unsigned char[]>> settings_;
  std::vector<std::unique_ptr<lw::translation::SettingNode>> nodes_;
};

class TranslationFileTest : public ::testing::Test {
 protected:
  // Points the game at two empty collections, so a fixture load finds no language setting and
  // reads the English file.
  void SetUp() override {
    game_.iniVariable_ = ini_.Object();
    game_.prefsVariable_ = prefs_.Object();
  }
  // Registers the bytes as the English file and loads them into the shared translator. The table
  // is not cleared first, so a second call adds to what the first one left.
  void Load(const std::string& bytes) {
    game_.files[kEnglish] = bytes;
    LoadTranslationFile(translator_.bytes, "Lanternwick");
  }
  // The translation of the key, or "<absent>".
  std::u16string Translation(const std::u16string& key) {
    // The marker keeps a missing key apart from a key whose translation is empty: the latter gives
    // an empty string.
    const auto* entry = FindTranslation(translator_.Table(), game_.Wide(key), game_.hash);
    return entry ? game_.TextOf(entry->translation) : u"<absent>";
  }
  // Used entries, derived from the free count: a full table of capacity 8 with 0 free gives 8.
  std::uint32_t Count() {
    auto& table = translator_.Table();
    return table.capacity - table.freeCount;
  }
  // Checks that a load left no stream open and no narrow string referenced. Wide strings are
  // compared with the table instead of with zero, because loaded entries stay in it.
  void ExpectBalanced() {
    EXPECT_EQ(game_.openStreams, 0);
    EXPECT_EQ(game_.NarrowRefs(), 0);
    EXPECT_TRUE(game_.WideRefsMatch(translator_.Table()));
  }

  TranslationGame game_;
  FakeTranslator translator_;
  Collection ini_;
  Collection prefs_;
};

// One file and the lookups it must satisfy. An expected text of "<absent>" means that the key must
// not have been added.
struct LineCase {
  const char* what;
  std::u16string file;
  std::vector<std::pair<std::u16string, std::u16string>> expected;  // key, translation
};

TEST_F(TranslationFileTest, LineRules) {
  // Sized to hit the line limit exactly: "$long" and its TAB take 6 units, and 6 + 505 = 511. The
  // "yyyy" that follows is then read as a separate line, which adds nothing because it does not
  // begin with "$". The "$cut" row does the same with 5 + 506 = 511, but there the remainder is a
  // valid entry.
  const std::u16string longTail(505, u'x');
  const LineCase cases[] = {
      {"CR LF entry", u"$val\tValue\r\n", {{u"$val", u"Value"}}},
      {"last line without LF", u"$val\tValue", {{u"$val", u"Value"}}},
      {"LF only", u"$val\tValue\n$wt\tWeight\n", {{u"$val", u"Value"}, {u"$wt", u"Weight"}}},
      {"TAB at 1 skipped, at 2 a two-unit key",
       u"$\tNo\r\n$a\tTwo\r\n",
       {{u"$", u"<absent>"}, {u"$a", u"Two"}}},
      {"three units are too few (counted before the CR goes)",
       u"$a\t\n$b\tOk\r\n",
       {{u"$a", u"<absent>"}, {u"$b", u"Ok"}}},
      {"two TABs: the key keeps the first",
       u"$k\tm\tText\r\n",
       {{u"$k\tm", u"Text"}, {u"$k", u"<absent>"}}},
      {"an empty translation", u"$e\t\r\n", {{u"$e", u""}}},
      {"not a key, no TAB",
       u"val\tValue\r\n$notab\r\n$ok\tYes\r\n",
       {{u"val", u"<absent>"}, {u"$notab", u"<absent>"}, {u"$ok", u"Yes"}}},
      {"a blank CR LF line is skipped",
       u"$a1\tA\r\n\r\n$b1\tB\r\n",
       {{u"$a1", u"A"}, {u"$b1", u"B"}}},
      {"a bare LF stops the reading",
       u"$a1\tA\r\n\n$b1\tB\r\n",
       {{u"$a1", u"A"}, {u"$b1", u"<absent>"}}},
      {"the same key twice", u"$dup\tFirst\r\n$dup\tSecond\r\n", {{u"$dup", u"First"}}},
      {"a line longer than 511 units is cut, its rest is a line of its own",
       u"$long\t" + longTail + u"yyyy\r\n$after\tA\r\n",
       {{u"$long", longTail}, {u"$after", u"A"}}},
      {"the rest of a long line can be an entry",
       u"$cut\t" + std::u16string(506, u'y') + u"$tail\tT\r\n",
       {{u"$cut", std::u16string(506, u'y')}, {u"$tail", u"T"}}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    TranslationGame game;
    FakeTranslator translator;
    // Ucs2 puts the byte order mark in front unless told otherwise, so these rows test the line
    // rules and not the mark.
    game.files[kEnglish] = Ucs2(c.file);
    LoadTranslationFile(translator.bytes, "Lanternwick");
    for (const auto& [key, text] : c.expected) {
      const auto* entry = FindTranslation(translator.Table(), game.Wide(key), game.hash);
      EXPECT_EQ(entry ? game.TextOf(entry->translation) : u"<absent>", text);
    }
    EXPECT_EQ(game.openStreams, 0);
    EXPECT_TRUE(game.WideRefsMatch(translator.Table()));
  }
}

// Covers input that yields no entry at all. The table's array must still be null afterwards, which
// shows that it is not allocated before there is something to store.
TEST_F(TranslationFileTest, FilesThatAddNothing) {
  const std::pair<const char*, std::string> cases[] = {
      {"no file", ""},
      {"0 bytes", std::string()},
      {"only the mark", Ucs2(u"")},
      {"UTF-8 without a mark", "$val\tValue\r\n"},
      {"UCS-2 without a mark", Ucs2(u"$val\tValue\r\n", false)},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    TranslationGame game;
    FakeTranslator translator;
    // The first two rows both carry an empty string, so the label decides whether the file is
    // missing or present with 0 bytes.
    if (std::string(what) != "no file") game.files[kEnglish] = bytes;
    LoadTranslationFile(translator.bytes, "Lanternwick");
    EXPECT_EQ(translator.Table().entries, nullptr);
    EXPECT_EQ(game.openStreams, 0);
  }
}

// No row registers a file. The load therefore fails to find one, but the first path it asked for
// shows which language was chosen.
TEST_F(TranslationFileTest, LanguageFromTheSettings) {
  const char* fr = "fr";
  const char* de = "de";
  struct Case {
    const char* what;
    std::function<void(Collection&, Collection&)> set;
    const char* path;
  };
  // The lambdas capture the two language pointers by reference, which holds because they are
  // called within this same function.
  const Case cases[] = {
      {"no setting", [](Collection&, Collection&) {}, kEnglish},
      {"fr in the first collection",
       [&](Collection& ini, Collection&) { ini.Add("sLanguage:General", fr); },
       "Interface\\Translations\\Lanternwick_fr.txt"},
      {"only the preferences have it",
       [&](Collection&, Collection& prefs) { prefs.Add("sLanguage:General", de); },
       "Interface\\Translations\\Lanternwick_de.txt"},
      {"the first collection wins",
       [&](Collection& ini, Collection& prefs) {
         ini.Add("sLanguage:General", fr);
         prefs.Add("sLanguage:General", de);
       },
       "Interface\\Translations\\Lanternwick_fr.txt"},
      {"empty nodes, nameless and other settings on the way",
       [&](Collection& ini, Collection&) {
         // Four nodes are walked before a match: one without a setting, one without a name, and
         // one whose name differs only after the colon. Each of the wrong settings carries "de",
         // so accepting either would change the path to the German file.
         ini.AddNode(nullptr);
         ini.Add(nullptr, de);
         ini.Add("sLanguage:Display", de);
         ini.Add("sLanguage:General", fr);
       },
       "Interface\\Translations\\Lanternwick_fr.txt"},
      {"unsafe value", [](Collection& ini, Collection&) { ini.Add("sLanguage:General", "../x"); },
       kEnglish},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TranslationGame game;
    Collection ini, prefs;
    game.iniVariable_ = ini.Object();
    game.prefsVariable_ = prefs.Object();
    c.set(ini, prefs);
    FakeTranslator translator;
    LoadTranslationFile(translator.bytes, "Lanternwick");
    // The language's own file is the one asked for first (English follows
    // when it is missing).
    ASSERT_FALSE(game.paths.empty());
    EXPECT_EQ(game.paths.front(), c.path);
    EXPECT_EQ(game.NarrowRefs(), 0);
  }
}

// English replaces a language only when that language's file cannot be opened. A file that opens
// but is empty or lacks its mark ends the load, even with a good English file present, and the
// exact list of opened paths proves it.
TEST_F(TranslationFileTest, EnglishWhenTheLanguageHasNoFile) {
  const std::string kGerman = "Interface\\Translations\\Lanternwick_de.txt";
  const std::string english = Ucs2(u"$val\tValue\r\n");
  const std::string german = Ucs2(u"$val\tWert\r\n");
  struct Case {
    const char* what;
    // Null adds no setting at all, while an empty string adds a setting with an empty value. Only
    // the second is logged as empty.
    const char* language;  // null: no setting
    std::map<std::string, std::string> files;
    std::vector<std::string> opened;
    const char* logged;  // a line the load must write, or "" for none of the fallback
    std::u16string value;
  };
  const Case cases[] = {
      {"its own file", "de", {{kGerman, german}, {kEnglish, english}}, {kGerman}, "", u"Wert"},
      {"no file for it: English",
       "de",
       {{kEnglish, english}},
       {kGerman, kEnglish},
       "no translations for de, reading en\n",
       u"Value"},
      {"no file for it and none in English either",
       "de",
       {},
       {kGerman, kEnglish},
       "no translations for de, reading en\n",
       u"<absent>"},
      {"a file without its mark is not replaced",
       "de",
       {{kGerman, "$val\tWert\r\n"}, {kEnglish, english}},
       {kGerman},
       "BOM Error, file must be encoded in UCS-2 LE.\n",
       u"<absent>"},
      {"an empty file is not replaced",
       "de",
       {{kGerman, ""}, {kEnglish, english}},
       {kGerman},
       "Empty translation file.\n",
       u"<absent>"},
      {"English missing is not looked for twice", nullptr, {}, {kEnglish}, "", u"<absent>"},
      {"an empty setting is English",
       "",
       {{kEnglish, english}},
       {kEnglish},
       "sLanguage:General is empty, using en\n",
       u"Value"},
      {"an unsafe setting is English",
       "../de",
       {{kEnglish, english}},
       {kEnglish},
       "sLanguage:General is not a plain language code, using en\n",
       u"Value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TranslationGame game;
    Collection ini, prefs;
    game.iniVariable_ = ini.Object();
    game.prefsVariable_ = prefs.Object();
    // Tests the pointer and not the text, so the empty-string row still gets its setting.
    if (c.language) ini.Add("sLanguage:General", c.language);
    game.files = c.files;
    FakeTranslator translator;
    // The capture surrounds the load alone, and it must be collected before the assertions so that
    // their output is not swallowed.
    testing::internal::CaptureStdout();
    LoadTranslationFile(translator.bytes, "Lanternwick");
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(game.paths, c.opened);
    // An empty expectation does not demand silence. It only requires that the fallback message is
    // absent, so other log lines are allowed.
    if (*c.logged)
      EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    else
      EXPECT_EQ(log.find("no translations"), std::string::npos) << log;
    const auto* entry = FindTranslation(translator.Table(), game.Wide(u"$val"), game.hash);
    EXPECT_EQ(entry ? game.TextOf(entry->translation) : u"<absent>", c.value);
    EXPECT_EQ(game.openStreams, 0);
    EXPECT_EQ(game.NarrowRefs(), 0);
  }
}

// Null collection pointers must be tolerated, not followed, and give the same path as collections
// without the setting.
TEST_F(TranslationFileTest, WithoutCollectionsTheLanguageIsEnglish) {
  game_.iniVariable_ = nullptr;
  game_.prefsVariable_ = nullptr;
  LoadTranslationFile(translator_.bytes, "Lanternwick");
  EXPECT_EQ(game_.lastPath, kEnglish);
}

// The code becomes part of a file path, so separators, dots, colons and control characters are
// refused. Length is bounded too: the row with 16 letters passes and the one with 17 does not. A
// hyphen and capitals are accepted, as in "zh-Hans".
TEST(TranslationLanguage, PlainLanguageCodes) {
  const std::pair<const char*, bool> cases[] = {
      {"en", true},
      {"fr", true},
      {"ptbr", true},
      {"zh-Hans", true},
      {"abcdefghijklmnop", true},
      {"abcdefghijklmnopq", false},
      {"../en", false},
      {"..", false},
      {"a..b", false},
      {"a/b", false},
      {"a\\b", false},
      {"C:", false},
      {"en\n", false},
      {"\x01", false},
      {"e\x7F", false},
  };
  for (const auto& [text, plain] : cases) EXPECT_EQ(IsPlainLanguageCode(text), plain) << text;
  EXPECT_FALSE(IsPlainLanguageCode(nullptr));
}

// The type comes from the first letter alone. An unknown letter, an empty name and a null name all
// give 0.
TEST(TranslationSettingType, FirstLetterOfTheName) {
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"sLanguage:General", 3},
      {"SLanguage", 3},
      {"iSize", 1},
      {"fScale", 2},
      {"bOn", 4},
      {"rColor", 5},
      {"aList", 6},
      {"xOther", 0},
      {"", 0},
      {nullptr, 0},
  };
  for (const auto& [name, type] : cases) {
    unsigned char setting[0x18] = {};
    // Stores the name pointer at 0x10, the same place Collection::Add uses. The remaining bytes
    // stay zero because the type does not depend on them.
    std::memcpy(setting + 0x10, &name, sizeof name);
    EXPECT_EQ(SettingType(setting), type) << (name ? name : "(null)");
  }
}

TEST_F(TranslationFileTest, RefusedGrowthStopsThisFileAndKeepsTheTable) {
  std::u16string file;
  // Makes twelve distinct keys, "$ka" to "$kl". The first array holds 8, so the ninth key, "$ki",
  // is the one that needs the refused growth.
  for (int n = 0; n < 12; ++n) file += u"$k" + std::u16string(1, char16_t(u'a' + n)) + u"\tT\r\n";
  game_.refuseAfter = 1;  // the first array, not the second
  Load(Ucs2(file));
  EXPECT_EQ(translator_.Table().capacity, 8u);
  EXPECT_EQ(Count(), 8u);
  for (int n = 0; n < 8; ++n)
    EXPECT_EQ(Translation(u"$k" + std::u16string(1, char16_t(u'a' + n))), u"T") << n;
  EXPECT_EQ(Translation(u"$ki"), u"<absent>");
  ExpectBalanced();
  // The next message finds the heap willing again.
  Load(Ucs2(file));
  // The second load meets the first 8 keys again and keeps them as they are, then adds the 4 that
  // were lost: 8 + 4 = 12, which needs the larger array of 16.
  EXPECT_EQ(translator_.Table().capacity, 16u);
  EXPECT_EQ(Count(), 12u);
  ExpectBalanced();
}

// The "$..." literals of the sources that emit translation keys: the item
// card code, and the widget movie's sources once they exist.
std::set<std::string> KeysInSources() {
  namespace fs = std::filesystem;
  const std::pair<const char*, std::vector<std::string>> folders[] = {
      {"src/itemcard", {".cpp", ".h"}},
      {"widget", {".hx", ".as"}},
  };
  std::set<std::string> keys;
  // Matches a quoted literal that starts with "$" and has at least one more character. The group
  // leaves the quotes out. A literal containing a backslash does not match.
  const std::regex literal("\"(\\$[^\"\\\\]+)\"");
  for (const auto& [folder, extensions] : folders) {
    fs::path root = fs::path(LW_SOURCE_DIR) / folder;
    // A missing folder is skipped because the recursive iterator would throw on it.
    if (!fs::exists(root)) continue;
    for (const auto& file : fs::recursive_directory_iterator(root)) {
      if (file.path().string().find("node_modules") != std::string::npos) continue;
      std::string extension = file.path().extension().string();
      if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end()) continue;
      std::ifstream in(file.path());
      std::stringstream text;
      text << in.rdbuf();
      std::string source = text.str();
      // The iterator refers to the characters of the source string, so that string must be a named
      // variable that outlives the loop.
      for (std::sregex_iterator it(source.begin(), source.end(), literal), end; it != end; ++it)
        keys.insert((*it)[1].str());
    }
  }
  // The game's font names ("$MAIN_Font") begin with "$" too, but name a font
  // of the game's font library, not a translation.
  std::erase_if(keys, [](const std::string& key) { return key.ends_with("_Font"); });
  return keys;
}

// Reads in binary so that CR LF pairs and the mark arrive unchanged. If the file cannot be opened
// the result is empty, which the caller's size check reports.
std::string ShippedFile() {
  std::ifstream in(
      std::filesystem::path(LW_SOURCE_DIR) / "dist/Interface/Translations/Lanternwick_en.txt",
      std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST_F(TranslationFileTest, TheShippedFileTranslatesEveryKeyTheCardsEmit) {
  std::string bytes = ShippedFile();
  ASSERT_GE(bytes.size(), 2u);
  ASSERT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE", 2)) << "UCS-2 LE with its mark";
  ASSERT_EQ(bytes.size() % 2, 0u);
  // CR LF throughout: no bare LF that would end the reading early.
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    // Both bytes of the unit are compared, since a low byte of 0x0A alone could belong to another
    // character, such as U+010A. Starting at 2 skips the mark, and i >= 4 ensures that a text unit
    // precedes the LF.
    if (bytes[i] == '\n' && bytes[i + 1] == 0) {
      ASSERT_TRUE(i >= 4 && bytes[i - 2] == '\r' && bytes[i - 1] == 0) << "bare LF at byte " << i;
    }
  }
  Load(bytes);
  std::set<std::string> keys = KeysInSources();
  // Without this floor, a wrong source folder would give an empty set and the loop below would
  // pass without checking anything.
  ASSERT_GE(keys.size(), 11u) << "the card code's keys were not found";
  for (const std::string& key : keys) {
    // Widens each char to one unit, which is correct for ASCII keys.
    std::u16string wide(key.begin(), key.end());
    EXPECT_NE(Translation(wide), u"<absent>") << key << " has no translation in Lanternwick_en.txt";
  }
  ExpectBalanced();
}

}  // namespace

// The MCM menu shipped in dist/ held against the plugin itself: every control
// is a key the plugin reads, with its kind; the defaults file is the plugin's
// built-in defaults; every change reaches the plugin's native function; the
// keybind is the one the sync compares; every text has its English.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "plugin/identity.h"
#include "settings/mcm_names.h"
#include "settings/settings.h"
#include "settings/settings_table.h"
#include "test_files.h"
#include "widget/native_functions.h"

namespace {
namespace fs = std::filesystem;
using Json = nlohmann::json;
using lw::settings::kSettingKeys;
using lw::settings::SettingKey;
using lw::settings::SettingKind;

// A double, so nlohmann reads the members as doubles, not floats.
constexpr double kNoNumber = NAN;

const fs::path kDist = fs::path(LW_SOURCE_DIR) / "dist";

fs::path MenuFolder() { return kDist / "MCM" / "Config" / lw::settings::kMcmModName; }

Json ReadJson(const fs::path& path) {
  std::optional<std::string> text = lw_test::ReadFileIfPresent(path);
  if (!text) {
    ADD_FAILURE() << "cannot read " << path;
    return Json();
  }
  Json json = Json::parse(*text, nullptr, false);
  if (json.is_discarded()) ADD_FAILURE() << path << " is not JSON";
  return json;
}

const SettingKey* FindKey(const std::string& name) {
  for (const SettingKey& key : kSettingKeys)
    if (name == key.key) return &key;
  return nullptr;
}

const char* SourceTypeFor(SettingKind kind) {
  switch (kind) {
    case SettingKind::kBool:
      return "ModSettingBool";
    case SettingKind::kInt:
      return "ModSettingInt";
    case SettingKind::kFloat:
      return "ModSettingFloat";
  }
  return "";
}

// Every control of the menu, from its one page or from each of its pages.
std::vector<Json> Controls(const Json& config) {
  std::vector<Json> controls;
  auto add = [&](const Json& content) {
    if (!content.is_array()) {
      ADD_FAILURE() << "content is not a list";
      return;
    }
    for (const Json& control : content) controls.push_back(control);
  };
  if (config.contains("content")) add(config["content"]);
  if (config.contains("pages"))
    for (const Json& page : config["pages"]) add(page.value("content", Json()));
  return controls;
}

// Every text of a JSON document that MCM would translate.
void CollectDollarTexts(const Json& json, std::set<std::string>* texts) {
  if (json.is_string()) {
    const std::string& text = json.get_ref<const std::string&>();
    if (!text.empty() && text[0] == '$') texts->insert(text);
  } else if (json.is_structured()) {
    for (const Json& element : json) CollectDollarTexts(element, texts);
  }
}

// UCS-2 to UTF-8, for reading and printing.
std::string Utf8(const std::u16string& units) {
  std::string text;
  for (char16_t unit : units) {
    if (unit < 0x80) {
      text += static_cast<char>(unit);
    } else if (unit < 0x800) {
      text += static_cast<char>(0xC0 | (unit >> 6));
      text += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      text += static_cast<char>(0xE0 | (unit >> 12));
      text += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  return text;
}

// The translation file as the game's loader reads it (UCS-2 LE, mark, CR LF,
// key TAB text); a malformed file fails the test instead of being skipped.
std::map<std::string, std::string> ReadTranslations(const fs::path& path) {
  std::map<std::string, std::string> entries;
  std::string bytes = lw_test::ReadFile(path);
  if (bytes.size() < 2 || bytes.size() % 2 != 0 || bytes[0] != '\xFF' || bytes[1] != '\xFE') {
    ADD_FAILURE() << path << " does not begin with the UCS-2 LE byte-order mark";
    return entries;
  }
  std::u16string units;
  for (std::size_t i = 2; i < bytes.size(); i += 2)
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  std::size_t start = 0;
  while (start < units.size()) {
    std::size_t lf = units.find(u'\n', start);
    if (lf == std::u16string::npos) {
      ADD_FAILURE() << "the last line has no line end";
      break;
    }
    std::u16string line = units.substr(start, lf - start);
    start = lf + 1;
    EXPECT_LT(line.size(), 511u) << "a line longer than the game's loader reads";
    if (line.empty() || line.back() != u'\r') {
      ADD_FAILURE() << "a line without CR LF";
      continue;
    }
    line.pop_back();
    std::size_t tab = line.rfind(u'\t');
    if (tab == std::u16string::npos || tab < 2 || line[0] != u'$') {
      ADD_FAILURE() << "a line that is not $key TAB text";
      continue;
    }
    std::string key = Utf8(line.substr(0, tab)), text = Utf8(line.substr(tab + 1));
    EXPECT_TRUE(entries.emplace(key, text).second) << "key twice: " << key;
  }
  return entries;
}

// The [Settings] lines of an INI file, key to value, in file order.
std::vector<std::pair<std::string, std::string>> ReadIniSection(const fs::path& path,
                                                                const std::string& wanted) {
  std::vector<std::pair<std::string, std::string>> lines;
  std::string section;
  for (std::string line : lw_test::Lines(lw_test::ReadFile(path))) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      section = line.substr(1, line.find(']') - 1);
      continue;
    }
    std::size_t equals = line.find('=');
    if (equals == std::string::npos) {
      ADD_FAILURE() << "not a key line: " << line;
      continue;
    }
    if (section == wanted) lines.emplace_back(line.substr(0, equals), line.substr(equals + 1));
  }
  return lines;
}

// What the file must say for a key: its built-in default, as the plugin reads it.
std::string DefaultText(const SettingKey& key) {
  return key.kind == SettingKind::kFloat ? key.defaultText : std::to_string(key.defaultValue);
}

TEST(McmMenu, NamesTheModAsItsFolderAndThePluginDo) {
  Json config = ReadJson(MenuFolder() / "config.json");
  EXPECT_EQ(config.value("modName", ""), lw::settings::kMcmModName);
  EXPECT_EQ(MenuFolder().filename().string(), config.value("modName", ""));
  EXPECT_STREQ(lw::settings::kMcmModName, lw::plugin::kPluginName);
  EXPECT_TRUE(config.contains("displayName") && config["displayName"].is_string());
  EXPECT_TRUE(config.contains("minMcmVersion") && config["minMcmVersion"].is_number_integer());
}

TEST(McmMenu, EverySettingButTheHotkeyHasOneControlOfItsKind) {
  Json config = ReadJson(MenuFolder() / "config.json");
  const Json action = {{"type", "CallExternalFunction"},
                       {"plugin", lw::plugin::kPluginName},
                       {"function", lw::widget::kOnModSettingChangeName},
                       {"params", Json::array()}};
  std::map<std::string, int> controlsPerKey;
  int hotkeys = 0;
  for (const Json& control : Controls(config)) {
    std::string type = control.value("type", "");
    ASSERT_TRUE(control.contains("text") && control["text"].is_string()) << control.dump();
    if (type == "section" || type == "text" || type == "spacer") {
      EXPECT_FALSE(control.contains("id")) << control.dump();
      continue;
    }
    std::string id = control.value("id", "");
    if (type == "hotkey") {
      ++hotkeys;
      EXPECT_EQ(id, lw::settings::kQuickUseKeybindId);
      continue;
    }
    // A value control: "key:Section", a key of the table, its kind's source.
    std::size_t colon = id.find(':');
    ASSERT_NE(colon, std::string::npos) << id;
    std::string name = id.substr(0, colon);
    EXPECT_EQ(id.substr(colon + 1), lw::settings::kSettingsSection) << id;
    const SettingKey* key = FindKey(name);
    ASSERT_NE(key, nullptr) << "the plugin does not read " << name;
    EXPECT_NE(name, "iQuickUseHotkey") << "the hotkey is MCM's keybind, not a value";
    ++controlsPerKey[name];
    const Json& options = control.value("valueOptions", Json::object());
    EXPECT_EQ(options.value("sourceType", ""), SourceTypeFor(key->kind)) << id;
    EXPECT_EQ(type, key->kind == SettingKind::kBool ? "switcher" : "slider") << id;
    EXPECT_EQ(control.value("action", Json()), action) << id;
    if (type == "slider") {
      double min = options.value("min", kNoNumber), max = options.value("max", kNoNumber),
             step = options.value("step", kNoNumber);
      double fallback = key->kind == SettingKind::kFloat ? std::stod(key->defaultText)
                                                         : static_cast<double>(key->defaultValue);
      EXPECT_GT(step, 0) << id;
      EXPECT_LE(min, fallback) << id;
      EXPECT_GE(max, fallback) << id;
      // MCM snaps to round(v / step) * step: the default must survive that.
      EXPECT_NEAR(std::round(fallback / step) * step, fallback, 1e-9) << id;
      if (key->kind == SettingKind::kInt) {
        EXPECT_EQ(step, std::round(step)) << id;
        EXPECT_GE(min, -1280) << id;
        EXPECT_LE(max, 2 * 1280) << id;
      }
    }
  }
  for (const SettingKey& key : kSettingKeys) {
    int expected = std::string(key.key) == "iQuickUseHotkey" ? 0 : 1;
    EXPECT_EQ(controlsPerKey[key.key], expected) << key.key;
  }
  EXPECT_EQ(hotkeys, 1);
}

TEST(McmMenu, KeybindsDeclareTheSyncedIdWithAnActionThatDoesNothing) {
  Json keybinds = ReadJson(MenuFolder() / "keybinds.json");
  EXPECT_EQ(keybinds.value("modName", ""), lw::settings::kMcmModName);
  ASSERT_TRUE(keybinds.contains("keybinds") && keybinds["keybinds"].is_array());
  ASSERT_EQ(keybinds["keybinds"].size(), 1u);
  const Json& keybind = keybinds["keybinds"][0];
  // MCM reads these three as strings without a check: a missing one breaks the file.
  for (const char* member : {"id", "desc"})
    EXPECT_TRUE(keybind.contains(member) && keybind[member].is_string()) << member;
  EXPECT_EQ(keybind.value("id", ""), lw::settings::kQuickUseKeybindId);
  EXPECT_EQ(keybind.value("action", Json()),
            (Json{{"type", "RunConsoleCommand"}, {"command", ""}}));
}

TEST(McmMenu, DefaultsFileIsThePluginsBuiltInDefaultsKeyForKey) {
  auto lines = ReadIniSection(MenuFolder() / "settings.ini", lw::settings::kSettingsSection);
  ASSERT_EQ(lines.size(), kSettingKeys.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].first, kSettingKeys[i].key);
    EXPECT_EQ(lines[i].second, DefaultText(kSettingKeys[i])) << kSettingKeys[i].key;
  }
}

// The record a fresh process starts with, the defaults of the table and what
// the plugin reads from the shipped defaults file are one and the same.
TEST(McmMenu, ReadingTheDefaultsFileGivesTheBuiltInRecord) {
  const lw::settings::SettingsRecord fresh;
  lw_test::TempDir game("lw-mcm");
  fs::path previous = fs::current_path();
  fs::create_directories(game.path() / "Data" / "MCM" / "Settings");
  fs::copy_file(MenuFolder() / "settings.ini",
                game.path() / "Data" / "MCM" / "Settings" / "Lanternwick.ini");
  fs::current_path(game.path());
  lw::settings::SettingsRecord& record = lw::settings::Settings();
  // Values no default has, so each key must really be read.
  for (const SettingKey& key : kSettingKeys) {
    if (key.boolField) record.*key.boolField = false;
    if (key.intField) record.*key.intField = -12345;
    if (key.floatField) record.*key.floatField = -9.5f;
  }
  bool ok = lw::settings::LoadSettings();
  fs::current_path(previous);
  ASSERT_TRUE(ok);
  for (const SettingKey& key : kSettingKeys) {
    switch (key.kind) {
      case SettingKind::kBool:
        EXPECT_EQ(bool(record.*key.boolField), bool(fresh.*key.boolField)) << key.key;
        EXPECT_EQ(bool(fresh.*key.boolField), key.defaultValue != 0) << key.key;
        break;
      case SettingKind::kInt:
        EXPECT_EQ(std::int32_t(record.*key.intField), std::int32_t(fresh.*key.intField)) << key.key;
        EXPECT_EQ(std::int32_t(fresh.*key.intField), key.defaultValue) << key.key;
        break;
      case SettingKind::kFloat:
        EXPECT_EQ(float(record.*key.floatField), float(fresh.*key.floatField)) << key.key;
        EXPECT_EQ(float(fresh.*key.floatField), std::stof(key.defaultText)) << key.key;
        break;
    }
  }
}

TEST(McmMenu, EveryTextHasItsEnglishTranslation) {
  std::set<std::string> texts;
  CollectDollarTexts(ReadJson(MenuFolder() / "config.json"), &texts);
  CollectDollarTexts(ReadJson(MenuFolder() / "keybinds.json"), &texts);
  EXPECT_GT(texts.size(), 10u);
  auto translations = ReadTranslations(kDist / "Interface" / "Translations" / "Lanternwick_en.txt");
  for (const std::string& text : texts) {
    auto found = translations.find(text);
    ASSERT_NE(found, translations.end()) << "no English for " << text;
    EXPECT_FALSE(found->second.empty()) << text;
  }
  // The texts MCM shows are the menu's only: nothing plain slipped through.
  for (const Json& control : Controls(ReadJson(MenuFolder() / "config.json"))) {
    for (const char* member : {"text", "help"}) {
      if (control.contains(member)) {
        EXPECT_EQ(control[member].get<std::string>().rfind('$', 0), 0u) << control.dump();
      }
    }
  }
}

}  // namespace

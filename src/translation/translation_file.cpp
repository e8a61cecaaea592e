#include "translation/translation_file.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "address/entry_points.h"
#include "log/log.h"
#include "translation/ini_setting.h"
#include "translation/resource_stream.h"
#include "translation/translation_table.h"
#include "translation/wide_string.h"

namespace lw::translation {
namespace {

constexpr const char* kLanguageSetting = "sLanguage:General";
constexpr const char* kDefaultLanguage = "en";
constexpr std::size_t kPathSize = 260;
constexpr std::size_t kLineUnits = 512;  // 511 units and the terminator
constexpr char16_t kByteOrderMark = 0xFEFF;
constexpr char16_t kLineFeed = 0x000A;
constexpr char16_t kCarriageReturn = 0x000D;
constexpr char16_t kTab = 0x0009;
constexpr char16_t kKeyMark = u'$';

const char* Language() noexcept {
  void* setting = FindIniSetting(ep::g_iniSettings.Get(), kLanguageSetting);
  if (!setting) setting = FindIniSetting(ep::g_iniPrefSettings.Get(), kLanguageSetting);
  if (!setting || SettingType(setting) != kSettingText) return kDefaultLanguage;
  auto language = static_cast<const char*>(setting::Value::Read(setting));
  if (language && language[0] == 0) {
    // It would ask for "<name>_.txt".
    LogMessage("%s is empty, using %s", kLanguageSetting, kDefaultLanguage);
    return kDefaultLanguage;
  }
  if (!IsPlainLanguageCode(language)) {
    // Players and other mods edit this setting; it must not lead the path elsewhere.
    LogMessage("%s is not a plain language code, using %s", kLanguageSetting, kDefaultLanguage);
    return kDefaultLanguage;
  }
  return language;
}

// One piece of a line, without its LF; answers the number of units stored.
std::size_t ReadLine(BSResourceNiBinaryStream& stream, char16_t (&line)[kLineUnits]) noexcept {
  std::size_t n = 0;
  while (n < kLineUnits - 1) {
    char16_t unit = 0;
    if (stream.Read(&unit, sizeof unit) != sizeof unit || unit == kLineFeed) break;
    line[n++] = unit;
  }
  line[n] = 0;
  return n;
}

enum class Added { kYes, kNoRoom };

// The pair goes into the table, which then owns both strings; a key already
// present keeps its first translation and the pair is given back.
Added AddPair(TranslationTable* table, WideGameString& key, WideGameString& text) noexcept {
  for (;;) {
    int answer = InsertTranslation(table, key.entry, text.entry);
    if (answer == kInserted) return Added::kYes;
    if (answer == kAlreadyPresent) break;
    if (!GrowTranslationTable(table)) {
      ReleaseWideGameString(key);
      ReleaseWideGameString(text);
      return Added::kNoRoom;
    }
  }
  ReleaseWideGameString(key);
  ReleaseWideGameString(text);
  return Added::kYes;
}

void ReadEntries(BSResourceNiBinaryStream& stream, TranslationTable* table) noexcept {
  char16_t line[kLineUnits];
  for (;;) {
    std::size_t n = ReadLine(stream, line);
    if (n == 0) return;
    if (n < 4 || line[0] != kKeyMark) continue;
    if (line[n - 1] == kCarriageReturn) line[--n] = 0;
    std::size_t tab = n;
    for (std::size_t i = n; i-- > 0;)
      if (line[i] == kTab) {
        tab = i;
        break;
      }
    if (tab == n || tab < 2) continue;
    line[tab] = 0;
    WideGameString key;
    WideGameString text;
    MakeWideGameString(key, line);
    MakeWideGameString(text, line + tab + 1);
    // A table the heap cannot grow stays as it is; the rest of the file waits.
    if (AddPair(table, key, text) == Added::kNoRoom) return;
  }
}

// Reads one language's file; false when the game cannot open it.
bool ReadLanguage(void* translator, const char* name, const char* language) noexcept {
  char path[kPathSize];
  std::snprintf(path, sizeof path, "Interface\\Translations\\%s_%s.txt", name, language);

  BSResourceNiBinaryStream stream(path);
  if (!stream.IsValid()) return false;
  LogMessage("Reading translations from %s...", path);

  char16_t mark = 0;
  if (stream.GameRead(&mark, sizeof mark) == 0) {
    LogMessage("Empty translation file.");
    return true;
  }
  if (mark != kByteOrderMark) {
    LogMessage("BOM Error, file must be encoded in UCS-2 LE.");
    return true;
  }
  auto table = reinterpret_cast<TranslationTable*>(static_cast<unsigned char*>(translator) +
                                                   kTranslatorTableOffset);
  ReadEntries(stream, table);
  return true;
}

}  // namespace

bool IsPlainLanguageCode(const char* language) noexcept {
  if (!language) return false;
  std::size_t length = strnlen(language, kLanguageLimit + 1);
  if (length > kLanguageLimit) return false;
  for (std::size_t i = 0; i < length; ++i) {
    auto c = static_cast<unsigned char>(language[i]);
    if (c < 0x20 || c == 0x7F || c == '\\' || c == '/' || c == ':') return false;
  }
  return std::strstr(language, "..") == nullptr;
}

void LoadTranslationFile(void* translator, const char* name) noexcept {
  const char* language = Language();
  if (ReadLanguage(translator, name, language)) return;
  // A language the plugin has no file for still gets words rather than keys.
  // A file that opens but is broken is not replaced: its lines say why.
  if (std::strcmp(language, kDefaultLanguage) == 0) return;
  LogMessage("no translations for %s, reading %s", language, kDefaultLanguage);
  ReadLanguage(translator, name, kDefaultLanguage);
}

}  // namespace lw::translation

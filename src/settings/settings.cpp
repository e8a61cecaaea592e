/*
 * Fills the shared g_settings record by walking kSettingKeys, and writes the hotkey back to the
 * same file. A key's kind picks both the reader and the member pointer to store through: bools and
 * integers use the profile integer call, scales are read as text and converted by TextToFloat.
 * Fields are stored one by one, so another thread can see a partly updated record during a load.
 */
#include "settings/settings.h"

#include <charconv>
#include <cstring>

#include "log/log.h"
#include "platform/platform.h"
#include "settings/float_text.h"
#include "settings/settings_table.h"

namespace lw::settings {

constinit SettingsRecord g_settings;

namespace {

constexpr std::uint32_t kTextBufferSize = 260;

// Any non-zero number counts as true, so 2 in the file reads the same as 1.
bool ReadBool(const char* key, int defaultValue) {
  return platform::ProfileReadInt(kSettingsSection, key, defaultValue, kSettingsPath) != 0;
}

std::int32_t ReadInt(const char* key, int defaultValue) {
  // The profile call answers the value's 32 bits unsigned; the record is signed.
  return static_cast<std::int32_t>(
      platform::ProfileReadInt(kSettingsSection, key, defaultValue, kSettingsPath));
}

// Reads one scale key into field; false (and one log line) when its text
// does not convert.
bool ReadScale(const char* key, const char* defaultText, char (&buffer)[kTextBufferSize],
               SharedField<float>& field) {
  buffer[0] = '\0';
  platform::ProfileReadString(kSettingsSection, key, defaultText, buffer, kTextBufferSize,
                              kSettingsPath);
  // Keeps the strlen below inside the buffer, whatever the profile call left in its last
  // character.
  buffer[kTextBufferSize - 1] = '\0';
  float value = 0.0f;
  FloatTextResult result = TextToFloat(buffer, std::strlen(buffer), &value);
  // The field has not been touched yet, so a text that fails leaves the previous scale in place.
  if (result != FloatTextResult::kOk) {
    LogMessage("settings: %s: %s", key, FloatTextMessage(result));
    return false;
  }
  field = value;
  return true;
}

}  // namespace

bool LoadSettings() noexcept {
  SettingsRecord& s = g_settings;
  char buffer[kTextBufferSize];
  for (const SettingKey& key : kSettingKeys) {
    switch (key.kind) {
      case SettingKind::kBool:
        s.*key.boolField = ReadBool(key.key, key.defaultValue);
        break;
      case SettingKind::kInt:
        s.*key.intField = ReadInt(key.key, key.defaultValue);
        break;
      case SettingKind::kFloat:
        if (!ReadScale(key.key, key.defaultText, buffer, s.*key.floatField)) return false;
        break;
    }
  }
  return true;
}

void WriteQuickUseHotkey(std::int32_t hotkey) noexcept {
  if (platform::FileAttributes(kSettingsFolder) == platform::kInvalidFileAttributes) return;
  char text[16];
  // to_chars writes no terminator, so one of the 16 characters is held back for it; -2147483648 is
  // the longest case.
  auto [end, error] = std::to_chars(text, text + sizeof text - 1, hotkey);
  if (error != std::errc()) return;  // cannot happen: 11 characters at most
  *end = '\0';
  platform::ProfileWriteString(kSettingsSection, "iQuickUseHotkey", text, kSettingsPath);
}

}  // namespace lw::settings

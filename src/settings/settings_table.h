#pragma once
// The fourteen keys of the settings file, in the order they are read: each
// key's name, kind, built-in default and the record field it fills. The read
// walks this table, and the shipped MCM menu is checked against it.
#include <array>
#include <cstdint>

#include "settings/settings.h"

namespace lw::settings {

enum class SettingKind : std::uint8_t { kBool, kInt, kFloat };

struct SettingKey {
  const char* key;
  SettingKind kind;
  std::int32_t defaultValue;  // bools (1 true) and integers
  const char* defaultText;    // scales: the text the profile read falls back on
  SharedField<bool> SettingsRecord::*boolField;
  SharedField<std::int32_t> SettingsRecord::*intField;
  SharedField<float> SettingsRecord::*floatField;
};

namespace table_detail {
constexpr SettingKey Bool(const char* key, SharedField<bool> SettingsRecord::*field) {
  return {key, SettingKind::kBool, 1, nullptr, field, nullptr, nullptr};
}
constexpr SettingKey Int(const char* key, std::int32_t defaultValue,
                         SharedField<std::int32_t> SettingsRecord::*field) {
  return {key, SettingKind::kInt, defaultValue, nullptr, nullptr, field, nullptr};
}
constexpr SettingKey Float(const char* key, const char* defaultText,
                           SharedField<float> SettingsRecord::*field) {
  return {key, SettingKind::kFloat, 0, defaultText, nullptr, nullptr, field};
}
}  // namespace table_detail

inline constexpr std::array<SettingKey, 14> kSettingKeys = {
    table_detail::Bool("bShowCrosshair", &SettingsRecord::bShowCrosshair),
    table_detail::Bool("bSpecialItemIconVisible", &SettingsRecord::bSpecialItemIconVisible),
    table_detail::Bool("bCrosshairItemCardVisible", &SettingsRecord::bCrosshairItemCardVisible),
    table_detail::Bool("bQuickContainerItemCardVisible",
                       &SettingsRecord::bQuickContainerItemCardVisible),
    table_detail::Bool("bBriefItemInfoWidgetVisible", &SettingsRecord::bBriefItemInfoWidgetVisible),
    table_detail::Int("iQuickUseHotkey", 0, &SettingsRecord::iQuickUseHotkey),
    table_detail::Int("iCrosshairItemCardCoordX", 640, &SettingsRecord::iCrosshairItemCardCoordX),
    table_detail::Int("iCrosshairItemCardCoordY", 320, &SettingsRecord::iCrosshairItemCardCoordY),
    table_detail::Int("iQuickContainerItemCardCoordX", 640,
                      &SettingsRecord::iQuickContainerItemCardCoordX),
    table_detail::Int("iBriefItemInfoWidgetCoordX", 640,
                      &SettingsRecord::iBriefItemInfoWidgetCoordX),
    table_detail::Int("iBriefItemInfoWidgetCoordY", 320,
                      &SettingsRecord::iBriefItemInfoWidgetCoordY),
    table_detail::Float("fCrosshairItemCardScale", "0.7", &SettingsRecord::fCrosshairItemCardScale),
    table_detail::Float("fQuickContainerItemCardScale", "0.7",
                        &SettingsRecord::fQuickContainerItemCardScale),
    table_detail::Float("fBriefItemInfoWidgetScale", "1.0",
                        &SettingsRecord::fBriefItemInfoWidgetScale),
};

}  // namespace lw::settings

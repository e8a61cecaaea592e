#pragma once
// The plugin's three native functions, registered in every menu movie. Their
// class names follow the plugin's naming of native functions.
#include "game/abi.h"
#include "widget/function_handler.h"

namespace lw::widget {

// The names movies call them by; MCM's menu names the first in its actions.
inline constexpr const char* kOnModSettingChangeName = "onModSettingChange";
inline constexpr const char* kIsInPowerArmorModeName = "isInPowerArmorMode";
inline constexpr const char* kGetModSettingsName = "getModSettings";

// "onModSettingChange": re-reads the settings file and pushes a fresh settings
// object to the HUD's widget.
struct Lanternwick_OnModSettingChange : GFxFunctionHandler {
  Lanternwick_OnModSettingChange() noexcept
      : GFxFunctionHandler(HandlerTable<Lanternwick_OnModSettingChange>::kTable) {}
  static void LW_GAMECALL Call(GFxFunctionHandler* self, Args* args) noexcept;
};

// "isInPowerArmorMode": a Bool, false while there is no player.
struct Lanternwick_IsInPowerArmorMode : GFxFunctionHandler {
  Lanternwick_IsInPowerArmorMode() noexcept
      : GFxFunctionHandler(HandlerTable<Lanternwick_IsInPowerArmorMode>::kTable) {}
  static void LW_GAMECALL Call(GFxFunctionHandler* self, Args* args) noexcept;
};

// "getModSettings": the settings object, made in the calling movie.
struct Lanternwick_GetModSettings : GFxFunctionHandler {
  Lanternwick_GetModSettings() noexcept
      : GFxFunctionHandler(HandlerTable<Lanternwick_GetModSettings>::kTable) {}
  static void LW_GAMECALL Call(GFxFunctionHandler* self, Args* args) noexcept;
};

}  // namespace lw::widget

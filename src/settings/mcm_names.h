#pragma once
// How MCM names this plugin: the mod name of its menu folder and keybinds,
// and the one keybind id, the quick-use hotkey. The keybind sync compares
// MCM's calls with these; the shipped menu files declare them.

namespace lw::settings {

inline constexpr const char* kMcmModName = "Lanternwick";
inline constexpr const char* kQuickUseKeybindId = "Lanternwick_SetQuickUseHotkey";

}  // namespace lw::settings

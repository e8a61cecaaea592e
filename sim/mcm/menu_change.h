#pragma once
// MCM's side of a changed control, played from a mod's shipped menu files:
// Data/MCM/Config/<mod>/config.json says what the control is, MCM writes the
// new value into Data/MCM/Settings/<mod>.ini in its own formats (bools 0/1,
// ints in decimal, floats with six decimals), and only for keys that the
// shipped settings.ini or the player's file already holds.
#include <cstdint>
#include <string>

#include "transcript/transcript.h"

namespace sim::mcm {

struct ControlChange {
  std::string id;  // "key:Section"
  std::string key;
  std::string section;
  std::string type;        // switcher, slider
  std::string sourceType;  // ModSettingBool, ModSettingInt, ModSettingFloat
  Json value;              // the value as the control holds it (a slider snapped to its step)
  std::string text;        // the value as MCM writes it
  Json action;             // the control's action, null without one
};

// The change a player makes by setting control `id` of mod's menu to value.
// A control that is not there, a kind this simulator does not play or a value
// the control cannot take stops the run with a message saying so.
ControlChange PlanChange(const std::string& mod, const std::string& id, const Json& value);

// Writes the change into the mod's settings file; false (nothing written)
// when neither the shipped defaults nor the player's file has the key.
bool WriteChange(const std::string& mod, const ControlChange& change);

// What control `id` of mod's menu is ("switcher", "slider", "hotkey", ...);
// a control that is not there stops the run.
std::string ControlType(const std::string& mod, const std::string& id);

// A hotkey control binds through MCM's keybind functions, with the control's
// id as the keybind id; MCM writes nothing of it into the mod's settings file.
struct HotkeyChange {
  std::string id;            // the keybind id
  std::int32_t keycode = 0;  // 0 clears the keybind
  std::int32_t modifiers = 0;
};

// The change a player makes by pressing key `value` (with `modifiers`, null
// for none) on hotkey control `id`. A key or modifiers the control cannot
// take stop the run with a message saying so.
HotkeyChange PlanHotkeyChange(const std::string& mod, const std::string& id, const Json& value,
                              const Json& modifiers);

std::string SettingsFilePath(const std::string& mod);

}  // namespace sim::mcm

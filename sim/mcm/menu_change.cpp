/*
 * Turns a player's action on a menu control into a checked change and, for switchers and sliders,
 * writes that change into the mod's ini file. Planning reads the mod's config.json afresh, finds
 * the control by id and throws on whatever the control cannot take, without touching the settings
 * file. WriteChange relies on the section, key and text that PlanChange worked out, so planning
 * comes first. A hotkey change ends with its plan, because its binding is not kept in the ini
 * file. No state is held between calls.
 */
#include "mcm/menu_change.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

#include "machine/files.h"

namespace sim::mcm {
namespace {

std::string ConfigFolder(const std::string& mod) { return "Data/MCM/Config/" + mod; }

// Parses without exceptions so that the error thrown can name the file.
Json ReadJsonFile(const std::string& path) {
  std::optional<std::string> text = ReadFile(path);
  if (!text) throw std::runtime_error("MCM: no " + path);
  Json json = Json::parse(*text, nullptr, false);
  if (json.is_discarded()) throw std::runtime_error("MCM: " + path + " is not JSON");
  return json;
}

// Searches the menu's own content first, then the pages in order, and gives the first control with
// the id. Only direct entries of a content list are compared. The pointer leads into config, so
// config must outlive it.
const Json* FindControl(const Json& config, const std::string& id) {
  auto search = [&](const Json& content) -> const Json* {
    if (!content.is_array()) return nullptr;
    for (const Json& control : content)
      if (control.is_object() && control.value("id", std::string()) == id) return &control;
    return nullptr;
  };
  if (config.contains("content"))
    if (const Json* found = search(config["content"])) return found;
  if (config.contains("pages") && config["pages"].is_array())
    for (const Json& page : config["pages"])
      if (page.is_object() && page.contains("content"))
        if (const Json* found = search(page["content"])) return found;
  return nullptr;
}

// Strips spaces and tabs only; a text made of nothing else becomes empty.
std::string Trim(const std::string& text) {
  std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  std::size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

// The line of key in section, or npos; sections and keys without regard to case.
std::size_t FindKeyLine(const std::vector<std::string>& lines, const std::string& section,
                        const std::string& key, std::size_t* sectionEnd) {
  // The scan goes on after the key is found, because sectionEnd is only settled once the section's
  // last line has been seen.
  bool inSection = false;
  std::size_t found = std::string::npos;
  *sectionEnd = std::string::npos;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = Trim(lines[i]);
    if (!line.empty() && line[0] == '[') {
      std::size_t close = line.find(']');
      // For "[Main]" the bracket closes at 5, so substr(1, 4) gives "Main". A header without its
      // closing bracket matches no section but still ends the one before it.
      inSection = close != std::string::npos &&
                  SameTextIgnoringCase(Trim(line.substr(1, close - 1)), section);
      if (inSection) *sectionEnd = i + 1;
      continue;
    }
    if (!inSection) continue;
    // Blank lines do not move the end, so a new key lands right below the section's last entry.
    // With the lines "[Main]", "a=1", "" and "[Other]", the end for Main is 2.
    if (!line.empty()) *sectionEnd = i + 1;
    std::size_t equals = line.find('=');
    // The first line with the key wins; later duplicates are passed over.
    if (equals != std::string::npos && SameTextIgnoringCase(Trim(line.substr(0, equals)), key) &&
        found == std::string::npos)
      found = i;
  }
  return found;
}

// A file that cannot be read counts as one without the key, which is the usual state before a
// player's first change.
bool FileHasKey(const std::string& path, const std::string& section, const std::string& key) {
  std::optional<std::string> text = ReadFile(path);
  if (!text) return false;
  std::size_t sectionEnd = 0;
  return FindKeyLine(SplitLines(*text), section, key, &sectionEnd) != std::string::npos;
}

double NumberOption(const Json& options, const char* name, const std::string& id) {
  if (!options.contains(name) || !options[name].is_number())
    throw std::runtime_error("MCM: slider " + id + " has no number \"" + name + "\"");
  return options[name].get<double>();
}

// A key code or modifier mask as a player's key press gives it: a whole
// number from 0 up, never a flag or a text.
std::int32_t KeyNumber(const Json& value, const std::string& what, const std::string& id) {
  // An unsigned value is compared as unsigned, because one above the int64 range would turn
  // negative if read as int64. 2147483647 passes and 2147483648 does not; 71.0 is refused too,
  // being stored as a floating-point number.
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  bool fits = value.is_number_integer() &&
              (value.is_number_unsigned()
                   ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(kMax)
                   : value.get<std::int64_t>() >= 0 && value.get<std::int64_t>() <= kMax);
  if (!fits)
    throw std::runtime_error("MCM: hotkey " + id + " takes " + what +
                             " as a whole number from 0, not " + value.dump());
  return static_cast<std::int32_t>(value.get<std::int64_t>());
}

// The reference leads into config, so callers keep the parsed file in a local variable for as long
// as they use the control.
const Json& FoundControl(const Json& config, const std::string& mod, const std::string& id) {
  const Json* control = FindControl(config, id);
  if (!control) throw std::runtime_error("MCM: " + mod + "'s menu has no control \"" + id + "\"");
  return *control;
}

}  // namespace

std::string SettingsFilePath(const std::string& mod) { return "Data/MCM/Settings/" + mod + ".ini"; }

// Settles the control's kind first, then its id, then its source type, and only then the value, so
// the message names the first thing that does not fit. The result carries the value twice: as the
// control holds it and as the text for the ini file.
ControlChange PlanChange(const std::string& mod, const std::string& id, const Json& value) {
  Json config = ReadJsonFile(ConfigFolder(mod) + "/config.json");
  const Json* control = &FoundControl(config, mod, id);
  ControlChange change;
  change.id = id;
  change.type = control->value("type", std::string());
  if (change.type == "hotkey")
    throw std::runtime_error("MCM: \"" + id +
                             "\" is a hotkey control, which binds through MCM's keybind "
                             "functions (PlanHotkeyChange)");
  if (change.type != "switcher" && change.type != "slider")
    throw std::runtime_error("MCM: control \"" + id + "\" is a " + change.type +
                             "; this event plays switchers and sliders");
  // "fSpeed:Main" gives key "fSpeed" and section "Main". The first colon splits, so further ones
  // belong to the section; an empty key or section is refused.
  std::size_t colon = id.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == id.size())
    throw std::runtime_error("MCM: control id \"" + id + "\" is not key:Section");
  change.key = id.substr(0, colon);
  change.section = id.substr(colon + 1);
  const Json options = control->value("valueOptions", Json::object());
  change.sourceType = options.value("sourceType", std::string());
  // Null when the control has no action, which is how callers can tell.
  change.action = control->value("action", Json());

  if (change.sourceType == "ModSettingBool") {
    if (change.type != "switcher")
      throw std::runtime_error("MCM: a ModSettingBool control must be a switcher: " + id);
    if (!value.is_boolean())
      throw std::runtime_error("MCM: switcher " + id + " takes true or false");
    change.value = value;
    change.text.assign(1, value.get<bool>() ? '1' : '0');
    return change;
  }
  if (change.sourceType != "ModSettingInt" && change.sourceType != "ModSettingFloat")
    throw std::runtime_error("MCM: control " + id + " has source type \"" + change.sourceType +
                             "\", which this event does not play");
  if (change.type != "slider")
    throw std::runtime_error("MCM: control " + id + " must be a slider for a number");
  if (!value.is_number()) throw std::runtime_error("MCM: slider " + id + " takes a number");
  double min = NumberOption(options, "min", id);
  double max = NumberOption(options, "max", id);
  double step = NumberOption(options, "step", id);
  // The step is divided by below, so zero must not get through.
  if (!(step > 0)) throw std::runtime_error("MCM: slider " + id + " has a step that is not > 0");
  double wanted = value.get<double>();
  // The range applies to the value as asked for, before it is snapped.
  if (wanted < min || wanted > max)
    throw std::runtime_error("MCM: slider " + id + " cannot be moved outside its range");
  // MCM snaps what the slider gives to its step.
  double snapped = std::round(wanted / step) * step;
  char text[64];
  if (change.sourceType == "ModSettingInt") {
    // Steps are counted from 0: with step 5, 12 gives 2.4 steps, rounds to 2 and becomes 10.
    // llround turns the double into a whole number without cutting it, so 9.9999999 would still be
    // 10.
    long long whole = std::llround(snapped);
    std::snprintf(text, sizeof text, "%lld", whole);
    change.value = whole;
  } else {
    // Three steps of 0.05 come out as 0.15000000000000002; the text becomes "0.150000", and
    // reading it back gives the control the same 0.15 that the file holds.
    std::snprintf(text, sizeof text, "%.6f", snapped);
    change.value = std::strtod(text, nullptr);  // as written, not the step's rounding error
  }
  change.text = text;
  return change;
}

// Empty for a control that states no type.
std::string ControlType(const std::string& mod, const std::string& id) {
  Json config = ReadJsonFile(ConfigFolder(mod) + "/config.json");
  return FoundControl(config, mod, id).value("type", std::string());
}

// Only checks and gathers the change; nothing is bound here. Modifiers of null mean none and
// become 0.
HotkeyChange PlanHotkeyChange(const std::string& mod, const std::string& id, const Json& value,
                              const Json& modifiers) {
  Json config = ReadJsonFile(ConfigFolder(mod) + "/config.json");
  const Json& control = FoundControl(config, mod, id);
  if (control.value("type", std::string()) != "hotkey")
    throw std::runtime_error("MCM: control \"" + id + "\" is not a hotkey control");
  if (control.contains("action") && !control["action"].is_null())
    throw std::runtime_error("MCM: hotkey " + id +
                             " has an action, which this simulator does not play for a hotkey");
  HotkeyChange change;
  change.id = id;
  change.keycode = KeyNumber(value, "a key code", id);
  change.modifiers = modifiers.is_null() ? 0 : KeyNumber(modifiers, "modifiers", id);
  const Json options = control.value("valueOptions", Json::object());
  // Modifier keys are allowed unless the option is there as a plain false; a missing or
  // non-boolean option allows them.
  bool modifierKeys = !options.contains("allowModifierKeys") ||
                      !options["allowModifierKeys"].is_boolean() ||
                      options["allowModifierKeys"].get<bool>();
  if (change.modifiers != 0 && !modifierKeys)
    throw std::runtime_error("MCM: hotkey " + id +
                             " does not allow modifier keys (allowModifierKeys is false)");
  // Clearing goes by id alone, so modifiers sent along with key 0 would be dropped without notice.
  if (change.modifiers != 0 && change.keycode == 0)
    throw std::runtime_error("MCM: hotkey " + id +
                             " is cleared with key 0, which has no modifiers");
  return change;
}

// Edits the player's file in memory and writes it back whole. The key is replaced where it stands,
// added to its section, or added with a new section at the end.
bool WriteChange(const std::string& mod, const ControlChange& change) {
  std::string path = SettingsFilePath(mod);
  // MCM writes only keys that its defaults or the player's file already know.
  if (!FileHasKey(ConfigFolder(mod) + "/settings.ini", change.section, change.key) &&
      !FileHasKey(path, change.section, change.key))
    return false;
  std::vector<std::string> lines;
  // Without a player's file the lines stay empty, and the file starts out with just the section
  // and the key.
  if (std::optional<std::string> text = ReadFile(path)) lines = SplitLines(*text);
  std::size_t sectionEnd = 0;
  std::size_t line = FindKeyLine(lines, change.section, change.key, &sectionEnd);
  std::string entry = change.key + "=" + change.text;
  if (line != std::string::npos) {
    // The whole line is replaced, so spacing or trailing text on it goes, and the key takes the
    // spelling of the control's id.
    lines[line] = entry;
  } else if (sectionEnd != std::string::npos) {
    // The section exists but lacks the key; sectionEnd is the index just after its last line that
    // is not blank.
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(sectionEnd), entry);
  } else {
    lines.push_back("[" + change.section + "]");
    lines.push_back(entry);
  }
  std::string text;
  // Each line gets a CRLF ending, including those that were only carried over.
  for (const std::string& l : lines) text += l + "\r\n";
  if (!WriteFile(path, text)) throw std::runtime_error("MCM: cannot write " + path);
  return true;
}

}  // namespace sim::mcm

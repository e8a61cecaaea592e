// Scenario event of MCM's menu: a player changes a control of a mod's page.
// MCM plays it from the mod's shipped files in the game folder, in MCM's
// order: the value is written to the mod's settings file first, then the
// control's action runs in MCM's own movie. A hotkey control instead goes
// through MCM's keybind functions in the menu mcm-menu set up, and MCM
// writes nothing into the mod's settings file for it.
#include <stdexcept>
#include <vector>

#include "engine/report.h"
#include "game_process/after_event.h"
#include "mcm/mcm.h"
#include "mcm/menu_change.h"
#include "scaleform/expand.h"
#include "scaleform/movie.h"
#include "scenario/scenario.h"

namespace sim {
namespace {

// MCM's menu lives in the pause menu's movie.
constexpr const char* kMcmMenu = "PauseMenu";

void RefuseUnknownMembers(const Json& event) {
  for (auto it = event.begin(); it != event.end(); ++it) {
    const std::string& key = it.key();
    if (key != "do" && key != "mod" && key != "control" && key != "value" && key != "menu" &&
        key != "modifiers")
      throw std::runtime_error("unknown member \"" + key + "\"");
  }
}

// CallExternalFunction: f4se.plugins[plugin][function](params...) in MCM's
// movie. MCM ignores its errors; the transcript shows them.
void CallExternalFunction(const std::string& menu, const Json& action, Json* record) {
  std::string plugin = action.value("plugin", std::string());
  std::string function = action.value("function", std::string());
  Movie* movie = TheMovies().Latest(menu);
  if (!movie) throw std::runtime_error("MCM: no movie of \"" + menu + "\" has been offered");
  Node* object = movie->PluginObject(plugin);
  const Member* member = object ? object->Find(function) : nullptr;
  if (!member || !member->value.node || member->value.node->type != Node::Type::kFunction) {
    (*record)["found"] = false;
    AddRecord(*record);
    return;
  }
  AddRecord(*record);
  std::vector<Value> args;
  if (action.contains("params") && action["params"].is_array())
    for (const Json& param : action["params"]) args.push_back(ValueFromJson(*movie, param));
  Value result;
  movie->Call(member->value.node, object, args, &result);
}

// The player presses a key on a hotkey control: MCM's keybind calls (and the
// plugin's hooks on them) follow in the transcript.
void ChangeHotkey(const std::string& mod, const std::string& control, const Json& event) {
  mcm::HotkeyChange change =
      mcm::PlanHotkeyChange(mod, control, event["value"], event.value("modifiers", Json()));
  Movie* movie = McmMenuMovie();
  if (!movie)
    throw std::runtime_error("MCM: \"" + control +
                             "\" is a hotkey control, which binds through MCM's keybind "
                             "functions: set MCM's menu up first (mcm-menu)");
  if (event.contains("menu") && event["menu"] != movie->Name())
    throw std::runtime_error("MCM's menu was set up in " + movie->Name() + " (mcm-menu), not in " +
                             event["menu"].dump());
  AddRecord(Json{{"mcm-change", change.id},
                 {"mod", mod},
                 {"keycode", change.keycode},
                 {"modifiers", change.modifiers}});
  bool accepted = McmHotkeyControlChanged(mod, change.id, change.keycode, change.modifiers);
  AddRecord(Json{{"mcm-hotkey-accepted", accepted}});
}

}  // namespace

void McmChange(ScenarioContext&, const Json& event) {
  RefuseUnknownMembers(event);
  EnsureGameWorld();
  std::string mod = event.value("mod", std::string("Lanternwick"));
  // The mod names two paths in the game folder: a plain name only.
  if (mod.empty() || mod.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                           "0123456789_- ") != std::string::npos)
    throw std::runtime_error("\"mod\" must be a plain mod name (letters, digits, _ - and blanks)");
  if (!event.contains("control") || !event["control"].is_string())
    throw std::runtime_error(
        "\"control\" must name a control id (key:Section, or a hotkey's keybind id)");
  if (!event.contains("value")) throw std::runtime_error("\"value\" is required");
  std::string control = event["control"].get<std::string>();
  if (mcm::ControlType(mod, control) == "hotkey") return ChangeHotkey(mod, control, event);
  if (event.contains("modifiers"))
    throw std::runtime_error("\"modifiers\" is for hotkey controls; \"" + control +
                             "\" is not one");
  std::string menu = event.value("menu", std::string(kMcmMenu));

  mcm::ControlChange change = mcm::PlanChange(mod, control, event["value"]);
  bool written = mcm::WriteChange(mod, change);
  Json record{{"mcm-change", change.id}, {"mod", mod}, {"value", change.value}};
  if (written) {
    record["wrote"] = change.text;
    record["file"] = mcm::SettingsFilePath(mod);
  } else {
    record["written"] = false;  // the key is in neither settings file
  }
  AddRecord(record);

  if (change.action.is_null()) return;
  std::string type = change.action.value("type", std::string());
  Json actionRecord{{"mcm-action", type}, {"menu", menu}};
  if (type != "CallExternalFunction") {
    throw std::runtime_error("MCM: action type \"" + type + "\" of " + change.id +
                             " is not played by this simulator");
  }
  actionRecord["plugin"] = change.action.value("plugin", std::string());
  actionRecord["function"] = change.action.value("function", std::string());
  CallExternalFunction(menu, change.action, &actionRecord);
}

}  // namespace sim

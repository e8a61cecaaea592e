#include "scenario/demo.h"

namespace sim {

// A player's short session: the first start finds the game's functions by
// signature and remembers them, the HUD loads the widget, the crosshair rests
// on a junk item and moves away, the widget asks for its settings, the player
// binds the quick-use hotkey in MCM's menu; the second start reads every
// address back from the cache file.
Json DemoScenario() {
  return Json::parse(R"({
    "description": "The built-in demo session.",
    "events": [
      {"do": "note", "text": "first start: nothing cached yet, so every signature is scanned"},
      {"do": "start"},
      {"do": "show-cache"},
      {"do": "note", "text": "the HUD movie is set up: the plugin registers its native functions and loads Lanternwick.swf"},
      {"do": "offer-movie", "menu": "HUDMenu"},
      {"do": "call-native", "menu": "HUDMenu", "function": "getModSettings"},
      {"do": "world",
       "forms": [
         {"id": "toaster", "kind": "misc", "formID": "0x00059B1E", "value": 7, "weight": 2.5,
          "components": [{"name": "Steel", "quantity": 3, "tagged": false},
                         {"name": "Copper", "quantity": 1, "tagged": true}]}
       ],
       "player": {"inventoryWeight": 120.5, "carryWeight": 210}},
      {"do": "note", "text": "the crosshair rests on the toaster: its item card goes to the widget"},
      {"do": "look-at", "ref": "toaster"},
      {"do": "note", "text": "the crosshair moves away"},
      {"do": "look-away"},
      {"do": "note", "text": "MCM's menu opens: the player binds the quick-use hotkey to key 48, B: the plugin follows at once and writes it to its settings file"},
      {"do": "make-folder", "path": "Data/MCM/Settings"},
      {"do": "write-file", "path": "Data/MCM/Config/Lanternwick/keybinds.json",
       "lines": ["{\"modName\": \"Lanternwick\", \"keybinds\": [{\"id\": \"Lanternwick_SetQuickUseHotkey\", \"desc\": \"Quick use\", \"action\": {\"type\": \"RunConsoleCommand\", \"command\": \"\"}}]}"]},
      {"do": "mcm-menu"},
      {"do": "mcm-hotkey", "keycode": 48},
      {"do": "show-file", "path": "Data/MCM/Settings/Lanternwick.ini"},
      {"do": "note", "text": "QUICK USE GOES HERE: in a container's quick container, a press of key 48 uses the selected item with the hotkey just bound; the quick-container events come with the quick-use work"},
      {"do": "note", "text": "second start: every address comes from the cache file, no scan"},
      {"do": "start", "codeUnreadable": true},
      {"do": "show-cache"}
    ]
  })");
}

}  // namespace sim

#include "scenario/demo.h"

namespace sim {

// A player's short session: the first start finds the game's functions by
// signature and remembers them, the HUD loads the widget, the crosshair rests
// on a junk item and moves away, the widget asks for its settings; the second
// start reads every address back from the cache file.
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
      {"do": "note", "text": "a visit to a container: the quick container shows its items, the selected one's card goes to the widget; the quick-use hotkey (E, 18, set in the settings file) plays a holotape and reads a book, taking each"},
      {"do": "edit-settings", "lines": ["[Settings]", "iQuickUseHotkey=18"]},
      {"do": "call-native", "menu": "HUDMenu", "function": "onModSettingChange"},
      {"do": "world",
       "forms": [
         {"id": "footlocker", "kind": "other"},
         {"id": "wrench", "kind": "misc", "formID": "0x0004D1E2", "value": 12, "weight": 2,
          "components": [{"name": "Steel", "quantity": 2}]},
         {"id": "holotape", "kind": "note", "formID": "0x000A1B2C", "holotapeKind": 1},
         {"id": "novel", "kind": "book", "formID": "0x000B3C4D", "value": 5, "weight": 1,
          "description": "A worn paperback."}
       ],
       "references": [{"id": "chest", "base": "footlocker"}]},
      {"do": "quick-container", "container": "chest",
       "entries": [{"form": "wrench", "stacks": [{"count": 2}]},
                   {"form": "holotape"},
                   {"form": "novel", "stacks": [{"count": 1}]}]},
      {"do": "quick-select", "index": 1},
      {"do": "input", "device": "keyboard", "code": 18, "action": "press"},
      {"do": "quick-select", "index": 1},
      {"do": "input", "device": "keyboard", "code": 18, "action": "press"},
      {"do": "quick-look-away"},
      {"do": "note", "text": "second start: every address comes from the cache file, no scan"},
      {"do": "start", "codeUnreadable": true},
      {"do": "show-cache"}
    ]
  })");
}

}  // namespace sim

#include "scenario/demo.h"

namespace sim {

// A player's short session: the first start finds the game's functions by
// signature and remembers them, the HUD loads the widget, the crosshair rests
// on a junk item and moves away, the widget asks for its settings, the game's
// data is ready and the plugin's translations load; the second start reads
// every address back from the cache file.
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
      {"do": "note", "text": "F4SE says the game's data is ready, before and after it loads: the plugin reads its English translations into the game's translator, so the rows of the toaster's card read as the player sees them"},
      {"do": "data-file", "path": "Interface/Translations/Lanternwick_en.txt", "shipped": true},
      {"do": "game-data-ready"},
      {"do": "translate", "keys": ["$val", "$wt", "$CARRYWEIGHT", "$VALUE/WEIGHT"]},
      {"do": "note", "text": "second start: every address comes from the cache file, no scan"},
      {"do": "start", "codeUnreadable": true},
      {"do": "show-cache"}
    ]
  })");
}

}  // namespace sim

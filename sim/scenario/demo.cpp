/*
 * Supplies a fixed scenario as parsed JSON: a description and an ordered list of events, each
 * naming in "do" a row of the event table and giving that row's members beside it. Later events
 * lean on earlier ones. The files and the settings folder are laid down before the first start,
 * forms must exist in the world before the crosshair or a container can name them, and the second
 * start reads the cache file the first one left. Moving an event can therefore change what those
 * after it record, even where the JSON stays valid.
 */
#include "scenario/demo.h"

namespace sim {

// A player's short session: the mod's data files are installed as the
// archive ships them; the first start finds the game's functions by signature
// and remembers them; F4SE says the game's data is ready (twice, as it does)
// and the plugin's English translations load; the HUD loads the widget, which
// asks for its settings; the crosshair rests on an item of each kind group;
// the player binds the quick-use hotkey on the mod's MCM page and uses it in a
// container's quick container; the second start reads every address back
// from the cache file.
Json DemoScenario() {
  // The compiler sees only a raw string, so broken JSON shows up when this runs. The literal ends
  // at the first closing parenthesis directly followed by a double quote, so no note may end in a
  // parenthesis. Ids and numbers must agree across events: the pistol names ammo10mm, and key 48
  // bound through mcm-change is the code both input events press. Both quick-select events use
  // index 1 on purpose: among wrench 0, holotape 1, novel 2 it picks the holotape, and once that
  // is taken the novel has moved up to 1.
  return Json::parse(R"({
    "description": "The built-in demo session.",
    "events": [
      {"do": "note", "text": "the player has installed Lanternwick: its English translations and its MCM menu lie in the game's Data folder as the archive ships them, and MCM's own settings folder is there"},
      {"do": "data-file", "path": "Interface/Translations/Lanternwick_en.txt", "shipped": true},
      {"do": "data-file", "path": "MCM/Config/Lanternwick/config.json", "shipped": true},
      {"do": "data-file", "path": "MCM/Config/Lanternwick/settings.ini", "shipped": true},
      {"do": "data-file", "path": "MCM/Config/Lanternwick/keybinds.json", "shipped": true},
      {"do": "make-folder", "path": "Data/MCM/Settings"},
      {"do": "note", "text": "first start: nothing cached yet, so every signature is scanned"},
      {"do": "show-cache"},
      {"do": "start"},
      {"do": "show-address-sources"},
      {"do": "show-cache"},
      {"do": "note", "text": "while the game loads, before the main menu: F4SE says the game's data is ready, and the plugin reads its English translations into the game's translator"},
      {"do": "game-data-ready", "showTranslations": true},
      {"do": "note", "text": "the HUD movie is set up: the plugin registers its native functions and loads Lanternwick.swf"},
      {"do": "offer-movie", "menu": "HUDMenu"},
      {"do": "call-native", "menu": "HUDMenu", "function": "getModSettings"},
      {"do": "world",
       "forms": [
         {"id": "toaster", "kind": "misc", "formID": "0x00059B1E", "value": 7, "weight": 2.5,
          "components": [{"name": "Steel", "quantity": 3, "tagged": false},
                         {"name": "Copper", "quantity": 1, "tagged": true}]},
         {"id": "ammo10mm", "kind": "ammo", "formID": "0x0001F276", "shortName": "10mm", "value": 1,
          "weight": 0.005},
         {"id": "pistol", "kind": "weapon", "formID": "0x0004822B", "value": 50, "weight": 3.5,
          "weaponType": 9, "ammo": "ammo10mm", "damage": [{"type": 0, "value": 18}],
          "rateOfFire": 6.7, "range": 83, "accuracy": 61},
         {"id": "vest", "kind": "armor", "formID": "0x000E9B5E", "value": 60, "weight": 8,
          "keywords": ["health"], "fullHealth": 50,
          "resist": [{"type": 0, "value": 10}, {"type": 2, "value": 25}], "extra": {"health": 37}},
         {"id": "stimpak", "kind": "aid", "formID": "0x00023736", "value": 50, "weight": 0.1,
          "effects": [{"name": "Health", "magnitude": 40, "duration": 0, "setting": {"archetype": 31}}]},
         {"id": "magazine", "kind": "book", "formID": "0x001D4C6E", "value": 25, "weight": 0.5,
          "skill": true}
       ],
       "player": {"inventoryWeight": 120.5, "carryWeight": 210, "items": {"ammo10mm": 36}}},
      {"do": "note", "text": "the crosshair rests on a junk item, the toaster: its item card goes to the widget"},
      {"do": "look-at", "ref": "toaster"},
      {"do": "note", "text": "the crosshair moves away"},
      {"do": "look-away"},
      {"do": "note", "text": "a weapon: damage, ammunition and handling rows"},
      {"do": "look-at", "ref": "pistol"},
      {"do": "note", "text": "ammunition: value and weight rows"},
      {"do": "look-at", "ref": "ammo10mm"},
      {"do": "note", "text": "an armor: resistance and health rows"},
      {"do": "look-at", "ref": "vest"},
      {"do": "note", "text": "a consumable: its effect rows"},
      {"do": "look-at", "ref": "stimpak"},
      {"do": "note", "text": "a book: the rows every item shares"},
      {"do": "look-at", "ref": "magazine"},
      {"do": "look-away"},
      {"do": "note", "text": "the player opens MCM's menu and binds the quick-use hotkey on Lanternwick's page to key 48, B: the plugin follows at once and writes it to its settings file"},
      {"do": "mcm-menu"},
      {"do": "mcm-change", "control": "Lanternwick_SetQuickUseHotkey", "value": 48},
      {"do": "show-file", "path": "Data/MCM/Settings/Lanternwick.ini"},
      {"do": "note", "text": "a visit to a container: the quick container shows its items, the selected one's card goes to the widget; the quick-use hotkey just bound in MCM (B, 48) plays a holotape and reads a book, taking each"},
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
      {"do": "input", "device": "keyboard", "code": 48, "action": "press"},
      {"do": "quick-select", "index": 1},
      {"do": "input", "device": "keyboard", "code": 48, "action": "press"},
      {"do": "quick-look-away"},
      {"do": "note", "text": "second start: every address comes from the cache file, no scan"},
      {"do": "show-cache"},
      {"do": "start", "codeUnreadable": true},
      {"do": "show-address-sources"},
      {"do": "show-cache"}
    ]
  })");
}

}  // namespace sim

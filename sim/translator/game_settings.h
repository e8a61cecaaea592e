#pragma once
// The game's two setting collections, g_iniSettings and g_iniPrefSettings: a
// singly linked list of nodes {setting, next} from offset 0x120, each
// setting with its value at 0x08 (a text setting: the text's address) and its
// name at 0x10.
#include "transcript/transcript.h"

namespace sim {

// A new game process: both collections exist and are empty.
void ResetGameSettings();

// The `game-setting` event: {"collection": "ini" | "prefs", "name", "value"}
// sets (or adds, at the list's end) a setting; "node": "empty" adds a node
// without a setting, "nameless" a setting without a name; "exists": false
// makes the collection's variable null (true brings it back).
Json SetGameSetting(const Json& event);

}  // namespace sim

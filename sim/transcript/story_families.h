#pragma once
// The story's words for each family of records. Each answers whether it told
// the record; the story gives the others a generic line.
#include <map>
#include <optional>
#include <set>
#include <string>

#include "transcript/story_words.h"

namespace sim::story {

// What the story has seen so far, where a later line reads better for it.
struct Memory {
  // The translator's texts by key, from its table as last recorded; the cards
  // show each key's text beside it once there are any.
  std::map<std::string, std::string> texts;
  std::optional<Json> table;  // the last "translations" record's entries
  int dataReadyMessages = 0;  // message 10 deliveries seen
  int dataReadySinceTable = 0;
  bool secondMessageTold = false;
  // MCM's handler classes whose entry the plugin replaced (its code runs first).
  std::set<std::string> takenOver;
  // The quick container input handler's own answer to the latest event.
  std::optional<bool> gameShouldHandle;
};

// MCM's keybind menu: mcm-menu, handler-called, mcm-answer, module-call,
// mcm-hotkey, mcm-hotkey-accepted, mcm-change, mcm-action.
bool TellMcm(Out& out, Memory& memory, const std::string& kind, const Json& record);

// The quick container: its events, input, accepted, and the game functions the
// quick-use and the input handler run (head of a "game" record).
bool TellQuick(Out& out, Memory& memory, const std::string& kind, const Json& record);

// Translations: data-file, message, resource-stream, translate, translations,
// game-setting, translator, refuse-allocation, heap-refused.
bool TellTranslation(Out& out, Memory& memory, const std::string& kind, const Json& record);

}  // namespace sim::story

#pragma once
// The story's words for each family of records. Each answers whether it told
// the record; the story gives the others a generic line.
#include <string>

#include "transcript/story_words.h"

namespace sim::story {

// MCM's keybind menu: mcm-menu, handler-called, mcm-answer, module-call,
// mcm-hotkey, mcm-hotkey-accepted, mcm-change, mcm-action.
bool TellMcm(Out& out, const std::string& kind, const Json& record);

// The quick container: its events, input, accepted, and the game functions the
// quick-use and the input handler run (head of a "game" record).
bool TellQuick(Out& out, const std::string& kind, const Json& record);

// Translations: data-file, message, resource-stream, translate, translations,
// game-setting, translator, refuse-allocation, heap-refused.
bool TellTranslation(Out& out, const std::string& kind, const Json& record);

}  // namespace sim::story

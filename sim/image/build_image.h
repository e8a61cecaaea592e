#pragma once
// The game image's contents for one game start.
#include "scenario/scenario.h"

namespace sim {

// Writes the image afresh before the plugin loads (a new game process).
void BuildGameImage(ScenarioContext& context, const Json& startEvent);
// Runs once the load is over, the way the game's own code would start running.
void AfterLoad(ScenarioContext& context);

}  // namespace sim

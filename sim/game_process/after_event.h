#pragma once
// The checks after every scenario event: what the plugin was handed it must
// have given back (managed values, game strings, heap blocks, locks).
#include "context/scenario_context.h"

namespace sim {

void CheckAfterEvent(ScenarioContext& context);

// A new game process starts its accounts afresh (StartGameWorld calls it).
void ResetEventChecks();

// The UI side's world, started with the simulator's own storage when no game
// image has started it this process yet.
void EnsureGameWorld();

}  // namespace sim

#pragma once
#include "transcript/transcript.h"

namespace sim {
// The built-in demo session, run when no scenario is given.
Json DemoScenario();
}  // namespace sim

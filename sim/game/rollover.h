#pragma once
// The HUD's rollover: the game's update of the prompt for the object under
// the crosshair, and the two element functions it calls.
#include <cstdint>

namespace sim {

// The game's rollover update in the image as last built; throws when no game
// has started.
std::uintptr_t RolloverUpdateFunction();

// Runs the game's rollover update (machine code in the image at `function`)
// with the simulator's rollover object and target, updating or clearing,
// and checks that the code came back to it intact.
void RunRolloverUpdate(std::uintptr_t function, bool update);

}  // namespace sim

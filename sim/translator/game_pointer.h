#pragma once
// Where a pointer variable of the game's data lives this start: in the game
// image once one is built, else in the simulator's own storage.
#include <string_view>

namespace sim {

// The variable's address; `own` when the image has no such variable.
void** GamePointerVariable(std::string_view name, void** own);

}  // namespace sim

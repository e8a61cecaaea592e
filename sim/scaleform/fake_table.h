#pragma once
// The movie root's virtual table entries the UI side plays: the simulator's
// own table is filled from them, and RegisterUiFunctions() registers them
// under the slots' names for the game image's table.
#include <cstddef>
#include <vector>

namespace sim {

struct SlotFake {
  std::size_t slot;  // entry of GFxMovieRoot's virtual table
  const void* function;
};

const std::vector<SlotFake>& MovieRootSlotFakes();

}  // namespace sim

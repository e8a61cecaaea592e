#pragma once
// The game functions the UI side plays, for the game image to route its
// thunks and virtual table entries to.
#include <cstddef>
#include <vector>

namespace sim {

struct NamedFake {
  const char* name;  // the entry-point name, as the plugin resolves it
  const void* function;
};

// GFx object interface, pooled strings, heap, locks, CRC, power armor.
const std::vector<NamedFake>& UiSideFakes();

struct SlotFake {
  std::size_t slot;  // entry of GFxMovieRoot's virtual table
  const char* name;
  const void* function;
};

const std::vector<SlotFake>& MovieRootSlotFakes();

}  // namespace sim

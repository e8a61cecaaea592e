#pragma once
// The game's objects that live in its data in place (a heap, locks) and its
// float setting, as the image lays them out.
#include <cstddef>

namespace sim {

struct GameDataObject {
  const char* name;
  std::size_t size;
};

// Room enough for what the game keeps in them; the plugin only passes their
// addresses on.
inline constexpr GameDataObject kGameDataObjects[] = {
    {"g_mainHeap", 0x200},
    {"globalMenuStackLock", 0x40},
    {"globalMenuTableLock", 0x40},
};

inline constexpr float kNewBatteryCapacityDefault = 100.0f;

}  // namespace sim

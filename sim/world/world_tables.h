#pragma once
// Virtual tables of the world's objects, laid out as the game's compiler lays
// them out: an array of entries with the game's calling convention. Entries
// nobody is meant to call record an unexpected call naming class and slot.
#include <cstddef>

namespace sim {

enum class WorldClass {
  kForm,          // slot 87: the form's default instance data
  kKeywordList,   // slot 1: (keyword, null) -> has the keyword
  kFullName,      // slot 8: () -> display name
  kInstanceData,  // slot 0: destructor (flags), slot 7: enchantment list
  kRefCounted,    // slot 1: destroys the reference
};

// The table to store in an object's first word.
const void* const* WorldTable(WorldClass worldClass);

}  // namespace sim

#pragma once
// A copy of a virtual table in memory whose protection cannot be raised to
// writable (a read-only view of a file mapping), like a module's table the
// plugin's swap must fail on. Kept for the life of the process.
#include <cstddef>

namespace sim {

// words: the slot before the table, then the entries. Answers the table (the
// second word), or null when the system gave no such memory.
void* const* ReadOnlyTable(void* const* words, std::size_t count);

}  // namespace sim

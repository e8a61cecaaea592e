#pragma once
// The plain masked test at every start position, for many patterns at once:
// what a scanner that knows nothing clever answers.
#include <cstdint>
#include <vector>

#include "image/pattern_bytes.h"

namespace sim {

// For each pattern, the lowest start position in [first, last] where it
// matches with all of its bytes below readEnd; 0 when there is none.
std::vector<std::uintptr_t> FirstMatches(const std::vector<const PatternBytes*>& patterns,
                                         std::uintptr_t first, std::uintptr_t last,
                                         std::uintptr_t readEnd);

}  // namespace sim

#pragma once
// The proof that the plugin finds what was planted: every planted copy is its
// pattern's first match over the whole scan region, and every pattern left
// out matches nowhere in it.
#include <cstdint>
#include <string>

#include "game_process/plant.h"
#include "image/game_image.h"

namespace sim {

enum class ProofOutcome {
  kProven,
  kReplan,      // a chance match lies in planted bytes: plant afresh elsewhere
  kImpossible,  // a chance match lies outside the code the simulator writes
};

// Where a chance match lies in filler, one of its literal bytes is changed
// (never a planted one) and the region proven again.
ProofOutcome ProveFirstMatches(const GameImage& image, PlantedImage& planted, std::uint64_t seed,
                               std::string* why);

}  // namespace sim

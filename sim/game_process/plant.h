#pragma once
// Writes one game image from scratch: x86-like filler across the code part,
// every signature planted at spread offsets with its wildcards filled so that
// it leads where the game's own code would (a function, a thunk to one, a
// variable, an object, the float, a virtual table), the rollover update as
// real code, and the game's data.
#include <cstdint>
#include <vector>

#include "image/game_image.h"
#include "image/image_layout.h"

namespace sim {

struct PlantedImage {
  ImageLayout layout;
  // Per byte of the code part: 1 where a plant wrote it, so that making a
  // plant the first match never changes another plant.
  std::vector<std::uint8_t> owned;
};

// missing[i] (in SignatureRowAt order) leaves row i's pattern out of the
// code, as a game version where it no longer matches; what it leads to
// stays. The same seed gives the same image.
PlantedImage PlantImage(const GameImage& image, const std::vector<bool>& missing,
                        std::uint64_t seed);

}  // namespace sim

#pragma once
// Code-like filler for a synthetic game image, and the planting of byte
// signatures into it. The filler is a stream of plausible x86-64 instruction
// encodings (functions with prologues, moves with ModRM and displacements,
// calls, jumps, int3 padding), so its byte mix is that of compiled code and a
// scanner meets the partial matches it would meet in a real game.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "image/pattern_bytes.h"

namespace sim {

// Deterministic for a seed, on every platform.
void FillX86Code(std::uint8_t* out, std::size_t size, std::uint64_t seed);

// Lowest position p in [0, limit) where the pattern matches data[p ...],
// the whole pattern lying inside [0, size); `limit` when there is none.
std::size_t FirstMatch(const PatternBytes& pattern, const std::uint8_t* data, std::size_t size,
                       std::size_t limit);

struct Plant {
  std::string pattern;
  std::size_t at = 0;  // start of the copy in the code
  // Bytes written relative to `at` after the pattern's literals: wildcard
  // fills such as a call's displacement, or bytes just past the pattern.
  std::vector<std::pair<std::size_t, std::uint8_t>> fill;
};

// Writes every plant (literals, then its fill, then code-like bytes in the
// wildcards left), then makes each plant its pattern's first match in the
// code: an earlier chance match in the filler is broken by changing one of
// its literal bytes that no plant wrote. Plants may overlap where their
// bytes agree. Answers false, with the reason, when that can't be done.
bool PlantSignatures(std::uint8_t* code, std::size_t size, const std::vector<Plant>& plants,
                     std::uint64_t seed, std::string* error);

}  // namespace sim

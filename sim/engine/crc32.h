#pragma once
// The game's CRC-32 of a 64-bit value (CalculateCRC32_64), which hashes pooled
// string pointers for the menu table.
#include <cstdint>

#include "engine/ms_abi.h"

namespace sim {

// Reflected CRC-32 (polynomial 0xEDB88320) over the value's 8 bytes, least
// significant first, starting from `seed`, without a final inversion.
std::uint32_t Crc32Of64(std::uint64_t value, std::uint32_t seed);

void SIM_GAMECALL FakeCalculateCRC32_64(std::uint32_t* out, std::uint64_t value,
                                        std::uint32_t seed) noexcept;

}  // namespace sim

/*
 * Hashes a 64-bit value byte by byte through a table built at compile time; the fake around it
 * reports a null result pointer instead of writing through it.
 */
#include "engine/crc32.h"

#include <array>

#include "engine/report.h"

namespace sim {
namespace {

constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    // For i = 128, seven shifts bring c down to 1, and the eighth step gives the polynomial
    // itself, 0xEDB88320.
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

}  // namespace

std::uint32_t Crc32Of64(std::uint64_t value, std::uint32_t seed) {
  std::uint32_t crc = seed;
  for (int i = 0; i < 8; ++i) {
    auto byte = static_cast<std::uint8_t>(value >> (8 * i));
    crc = kTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  }
  return crc;
}

void SIM_GAMECALL FakeCalculateCRC32_64(std::uint32_t* out, std::uint64_t value,
                                        std::uint32_t seed) noexcept {
  if (!out) {
    ReportFault("CalculateCRC32_64 was given no place for the hash");
    return;
  }
  *out = Crc32Of64(value, seed);
}

}  // namespace sim

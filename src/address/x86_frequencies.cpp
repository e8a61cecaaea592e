#include "address/x86_frequencies.h"

#include <array>
#include <cmath>

namespace lw::address::detail {
namespace {

// The inverse of the tables' encoding, for each of the 256 codes.
const std::array<double, 256>& Decoded() {
  static const std::array<double, 256> shares = [] {
    std::array<double, 256> s{};
    for (int v = 0; v < 256; ++v) s[v] = (std::exp2(v / 8.0) - 1.0) / 1073741824.0;
    return s;
  }();
  return shares;
}

}  // namespace

double X86ByteShare(std::uint8_t byte) { return Decoded()[kX86ByteFrequency[byte]]; }

double X86PairShare(std::uint8_t first, std::uint8_t second) {
  return Decoded()[kX86PairFrequency[first | (second << 8)]];
}

}  // namespace lw::address::detail

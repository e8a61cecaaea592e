/*
 * Decodes the byte and pair tables' logarithmic codes into shares and blends them with counts from
 * samples. AddSample only gathers counts. Byte, Pair and PairTable divide the count plus the
 * weighted table share by the total plus that weight, so before any sample they answer the table's
 * share alone.
 */
#include "address/x86_frequencies.h"

#include <array>
#include <cmath>

namespace lw::address::detail {
namespace {

// The inverse of the tables' encoding, for each of the 256 codes.
const std::array<double, 256>& Decoded() {
  static const std::array<double, 256> shares = [] {
    std::array<double, 256> s{};
    // Code 0 gives exactly 0, code 8 gives 1 / 2^30, code 240 just under 1.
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

void CodeShares::AddSample(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  if (pairs_.empty()) pairs_.assign(65536, 0);
  for (std::size_t i = 0; i < size; ++i) ++bytes_[data[i]];
  // A pair across two samples is not counted: n bytes add n - 1 pairs.
  for (std::size_t i = 0; i + 1 < size; ++i) ++pairs_[data[i] | (data[i + 1] << 8)];
  byteCount_ += size;
  pairCount_ += size - 1;
}

double CodeShares::Byte(std::uint8_t byte) const {
  return (bytes_[byte] + kPriorPositions * X86ByteShare(byte)) /
         (static_cast<double>(byteCount_) + kPriorPositions);
}

double CodeShares::Pair(std::uint8_t first, std::uint8_t second) const {
  // pairs_ is empty before the first sample, so pairCount_ guards the index.
  const std::uint32_t seen = pairCount_ ? pairs_[first | (second << 8)] : 0;
  return (seen + kPriorPositions * X86PairShare(first, second)) /
         (static_cast<double>(pairCount_) + kPriorPositions);
}

void CodeShares::PairTable(float* out) const {
  const std::array<double, 256>& decoded = Decoded();
  const double scale = 1.0 / (static_cast<double>(pairCount_) + kPriorPositions);
  for (std::size_t key = 0; key < 65536; ++key) {
    const double seen = pairCount_ ? pairs_[key] : 0;
    out[key] =
        static_cast<float>((seen + kPriorPositions * decoded[kX86PairFrequency[key]]) * scale);
  }
}

}  // namespace lw::address::detail

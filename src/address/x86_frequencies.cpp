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

void CodeShares::AddSample(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  if (pairs_.empty()) pairs_.assign(65536, 0);
  for (std::size_t i = 0; i < size; ++i) ++bytes_[data[i]];
  for (std::size_t i = 0; i + 1 < size; ++i) ++pairs_[data[i] | (data[i + 1] << 8)];
  byteCount_ += size;
  pairCount_ += size - 1;
}

double CodeShares::Byte(std::uint8_t byte) const {
  const double table = X86ByteShare(byte);
  if (byteCount_ == 0) return table;
  return 0.5 * table + 0.5 * bytes_[byte] / static_cast<double>(byteCount_);
}

double CodeShares::Pair(std::uint8_t first, std::uint8_t second) const {
  const double table = X86PairShare(first, second);
  if (pairCount_ == 0) return table;
  return 0.5 * table + 0.5 * pairs_[first | (second << 8)] / static_cast<double>(pairCount_);
}

}  // namespace lw::address::detail

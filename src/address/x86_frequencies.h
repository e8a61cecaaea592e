#pragma once
// How often byte values and pairs of adjacent bytes occur in compiled x86-64
// code, measured once over a large library's code (see
// scripts/x86-frequencies.py). The scanner anchors its signatures on what is
// rare there.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lw::address::detail {

// round(8 * log2(1 + share * 2^30)), 0 for never seen. The pair table is
// indexed by first byte + 256 * second byte.
extern const std::uint8_t kX86ByteFrequency[256];
extern const std::uint8_t kX86PairFrequency[65536];

// The share of positions holding the byte (0 .. 1).
double X86ByteShare(std::uint8_t byte);
// The share of positions holding first, then second.
double X86PairShare(std::uint8_t first, std::uint8_t second);

// The shares for one region: the table's, blended half and half with the
// counts of samples of the region itself once there are any. Code of one
// compiler and one program leans on its own prologues and idioms; the
// samples catch those, the table the pairs too rare to show in a sample.
class CodeShares {
 public:
  void AddSample(const std::uint8_t* data, std::size_t size);
  double Byte(std::uint8_t byte) const;
  double Pair(std::uint8_t first, std::uint8_t second) const;

 private:
  std::vector<std::uint32_t> pairs_;  // first + 256 * second
  std::uint32_t bytes_[256] = {};
  std::size_t byteCount_ = 0;
  std::size_t pairCount_ = 0;
};

}  // namespace lw::address::detail

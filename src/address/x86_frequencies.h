#pragma once
// How often byte values and pairs of adjacent bytes occur in compiled x86-64
// code, measured once over the code of three compilers, MSVC's among them
// (see scripts/x86-frequencies.py): the prior for what the samples of the
// image searched cannot tell.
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

// The shares for one region, from samples of its own code: what a sample
// shows decides, and the table is only a prior for what it cannot tell (the
// pairs too rare to show in it, or all of them before any sample). A pair
// seen a few times in the samples already outweighs whatever the table says
// of it, so code of another compiler, or bytes nothing like the table's
// code, are anchored on what is rare in them.
class CodeShares {
 public:
  // The table's weight, in positions: as if it were a sample this large.
  static constexpr double kPriorPositions = 2048;

  void AddSample(const std::uint8_t* data, std::size_t size);
  double Byte(std::uint8_t byte) const;
  double Pair(std::uint8_t first, std::uint8_t second) const;
  // Pair(first, second) for all 65536 pairs, at out[first | second << 8].
  void PairTable(float* out) const;
  std::size_t SampledPositions() const { return pairCount_; }

 private:
  std::vector<std::uint32_t> pairs_;  // first + 256 * second
  std::uint32_t bytes_[256] = {};
  std::size_t byteCount_ = 0;
  std::size_t pairCount_ = 0;
};

}  // namespace lw::address::detail

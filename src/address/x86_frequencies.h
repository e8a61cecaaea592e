#pragma once
// How often byte values and pairs of adjacent bytes occur in compiled x86-64
// code, measured once over a large library's code (see
// scripts/x86-frequencies.py). The scanner anchors its signatures on what is
// rare there.
#include <cstdint>

namespace lw::address::detail {

// round(8 * log2(1 + share * 2^30)), 0 for never seen. The pair table is
// indexed by first byte + 256 * second byte.
extern const std::uint8_t kX86ByteFrequency[256];
extern const std::uint8_t kX86PairFrequency[65536];

// The share of positions holding the byte (0 .. 1).
double X86ByteShare(std::uint8_t byte);
// The share of positions holding first, then second.
double X86PairShare(std::uint8_t first, std::uint8_t second);

}  // namespace lw::address::detail

#pragma once
// Internal to the scanner: a pattern prepared for the filtered search. Two
// literal bytes, the rarest in x86-64 code, filter the candidate positions
// many at a time; the rest of the pattern is checked only at those.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "address/pattern.h"

namespace lw::address::detail {

struct CompiledPattern {
  explicit CompiledPattern(const SignaturePattern& pattern);

  int anchorCount = 0;  // 0 (wildcards only), 1 or 2
  // With one anchor both entries are the same.
  std::size_t anchorOffset[2] = {0, 0};
  std::uint8_t anchorByte[2] = {0, 0};
  // The other literal bytes, rarest first.
  std::vector<std::uint32_t> checkOffset;
  std::vector<std::uint8_t> checkByte;
};

// The lowest position k in [from, to) whose pattern matches at base + k, or to
// if there is none. Every position below `to` must have its whole pattern
// readable.
using FindNextFn = std::size_t (*)(const CompiledPattern& pattern, const std::uint8_t* base,
                                   std::size_t from, std::size_t to);

std::size_t FindNextScalar(const CompiledPattern& pattern, const std::uint8_t* base,
                           std::size_t from, std::size_t to);
std::size_t FindNextSse2(const CompiledPattern& pattern, const std::uint8_t* base, std::size_t from,
                         std::size_t to);
std::size_t FindNextAvx2(const CompiledPattern& pattern, const std::uint8_t* base, std::size_t from,
                         std::size_t to);

// How common a byte value is in x86-64 code (relative; larger is commoner).
std::uint16_t X86ByteWeight(std::uint8_t byte);

}  // namespace lw::address::detail

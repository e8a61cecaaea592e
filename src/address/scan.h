#pragma once
// The forward scan of a region for a signature. Scan() searches the game
// image; ScanIn() any region, for tests, benchmarks and saved images.
#include <cstddef>
#include <cstdint>

#include "address/pattern.h"

namespace lw::address {

// Start positions begin .. begin + positions - 1, ascending. A position whose
// pattern would reach readEnd does not match, and no byte at or past readEnd
// is ever read.
struct ScanRegion {
  std::uintptr_t begin = 0;
  std::size_t positions = 0;
  std::uintptr_t readEnd = 0;
};

// Every start position of a buffer; patterns must fit inside it.
ScanRegion BufferRegion(const void* data, std::size_t size);

// The image at imageBase: from the base to base + SizeOfCode, both included
// (the headers and the start of the code), reads bounded by SizeOfImage. An
// empty region for base 0.
ScanRegion ImageRegionAt(std::uintptr_t imageBase);

// The game image's region, computed on first use and kept.
const ScanRegion& GameImageRegion();

enum class ScanMethod {
  kFast,   // the best filter this processor has
  kPlain,  // byte-by-byte masked walk: the reference
  kSse2,   // 16 positions at a time
  kAvx2,   // 32 positions at a time; only where CpuHasAvx2()
  // The one pass's bucket filter 16 positions at a time, as a processor
  // with SSSE3 but no AVX2 runs it; single scans take kSse2's path.
  kSsse3,
};

// If the record is not done: tests the positions in ascending order, appends
// each match to matches and to the record's memo, stops when the number of
// matches equals limit (never, for 0, negative or unreachable limits) and
// marks the record done, whatever it found.
void ScanIn(SignaturePattern& pattern, const ScanRegion& region, std::int32_t limit,
            ScanMethod method = ScanMethod::kFast);

// ScanIn over the game image.
void Scan(SignaturePattern& pattern, std::int32_t limit);

}  // namespace lw::address

#pragma once
// Turns one signature (or a known offset, or a line of the address cache
// file) into an absolute game address.
#include <cstdint>
#include <exception>
#include <unordered_map>

namespace lw::address {

// Game runtime version -> offset from the image base, known in advance.
using KnownOffsets = std::unordered_map<std::uint32_t, std::uint64_t>;

// No source could give the address; only the load step catches it.
class no_result_exception : public std::exception {
 public:
  const char* what() const noexcept override;  // "Can't find memory signatures, failed to patch..."
};

// Tries the known offsets, then the cache file, then a scan of the game
// image; applies offset and, when displacementOffset is not 0, follows the
// 32-bit displacement found there. From the cache file only the place where
// the pattern matched (the entry's site) is taken, once the pattern is seen
// to match there; the address is derived from it as the scan would. Writes
// the result and its site back to the cache file under name (or the
// pattern's "SIG_" key). Never answers 0.
std::uintptr_t ResolveAddress(const char* name /*nullable*/, KnownOffsets known,
                              const char* pattern /*nullable*/, std::int32_t offset,
                              std::int32_t displacementOffset, std::int32_t instructionLength);

}  // namespace lw::address

#pragma once
// The 64-bit FNV parameters, shared by the cache file's key hash (FNV-1a) and
// the memo's text hash (FNV-1).
#include <cstdint>

namespace lw::address {

inline constexpr std::uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ull;
inline constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

}  // namespace lw::address

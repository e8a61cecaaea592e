#pragma once
// The texts of the address cache file: keys, values and the section name.
#include <cstdint>
#include <string>

namespace lw::address {

// (((offset * 4) | (displacementOffset & 0xFF)) * 4) | (instructionLength & 0xFF),
// in 32 bits. The fields overlap; the tables never rely on telling them apart.
std::int32_t PackNumbers(std::int32_t offset, std::int32_t displacementOffset,
                         std::int32_t instructionLength);

// 64-bit FNV-1a over the bytes of pattern + "_" + decimal(packed).
std::uint64_t PatternKeyHash(const char* pattern, std::int32_t packed);

// The name when there is one, else "SIG_" and the pattern key hash in sixteen
// upper-case hex digits, else "" (nothing is cached).
std::string CacheKey(const char* name, const char* pattern, std::int32_t offset,
                     std::int32_t displacementOffset, std::int32_t instructionLength);

// "0x%08X" of (address - imageBase) modulo 2^32.
std::string CacheValue(std::uintptr_t address, std::uintptr_t imageBase);

// "%08X" of the runtime version.
std::string CacheSection(std::uint32_t runtimeVersion);

}  // namespace lw::address

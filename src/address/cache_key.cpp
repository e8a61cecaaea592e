/*
 * Makes the texts of an address cache: entry keys, values and section names. A key is the given
 * name or, without one, "SIG_" and an FNV-1a hash of the pattern and its packed numbers. Values
 * are distances from the image base, so they do not depend on where the image is loaded.
 */
#include "address/cache_key.h"

#include <cinttypes>
#include <cstdio>
#include <string_view>

#include "address/fnv.h"

namespace lw::address {
namespace {

std::uint64_t Fnv1a(std::uint64_t h, std::string_view text) {
  for (unsigned char c : text) {
    h ^= c;
    h *= kFnvPrime;
  }
  return h;
}

}  // namespace

// For 2, 3 and 3: 2 * 4 = 8, with 3 it is 11, times 4 is 44, with 3 it is 47.
std::int32_t PackNumbers(std::int32_t offset, std::int32_t displacementOffset,
                         std::int32_t instructionLength) {
  // Unsigned, so that large offsets wrap instead of overflowing.
  std::uint32_t packed = static_cast<std::uint32_t>(offset) * 4u;
  packed |= static_cast<std::uint32_t>(displacementOffset) & 0xFFu;
  packed *= 4u;
  packed |= static_cast<std::uint32_t>(instructionLength) & 0xFFu;
  return static_cast<std::int32_t>(packed);
}

std::uint64_t PatternKeyHash(const char* pattern, std::int32_t packed) {
  // Over the three parts in turn, as over their concatenation.
  char number[16];
  // Printed as signed, so at most 11 characters, which fit with the terminator.
  const int length = std::snprintf(number, sizeof number, "%" PRId32, packed);
  std::uint64_t h = Fnv1a(kFnvOffsetBasis, pattern ? std::string_view(pattern) : "");
  h = Fnv1a(h, "_");
  return Fnv1a(h, std::string_view(number, static_cast<std::size_t>(length)));
}

std::string CacheKey(const char* name, const char* pattern, std::int32_t offset,
                     std::int32_t displacementOffset, std::int32_t instructionLength) {
  // A name wins and the other arguments are ignored; with neither name nor pattern the key is
  // empty.
  if (name) return name;
  if (!pattern) return {};
  std::uint64_t h =
      PatternKeyHash(pattern, PackNumbers(offset, displacementOffset, instructionLength));
  char key[4 + 16 + 1];
  std::snprintf(key, sizeof key, "SIG_%016" PRIX64, h);
  return key;
}

std::string CacheValue(std::uintptr_t address, std::uintptr_t imageBase) {
  auto difference = static_cast<std::uint32_t>(address) - static_cast<std::uint32_t>(imageBase);
  // By hand: two of these for every entry of every load.
  std::string value = "0x00000000";
  // Writes digits from the right. 32 bits give at most 8, so the "0x" stays; a difference of
  // 0x1A2F gives 0x00001A2F.
  for (std::size_t i = value.size(); difference != 0; difference >>= 4)
    value[--i] = "0123456789ABCDEF"[difference & 0xF];
  return value;
}

std::string CacheSection(std::uint32_t runtimeVersion) {
  char section[8 + 1];
  std::snprintf(section, sizeof section, "%08" PRIX32, runtimeVersion);
  return section;
}

}  // namespace lw::address

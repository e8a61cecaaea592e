#pragma once
// What a value read from the address cache file must look like before it is
// used: a hand edit, a torn write or a file from another game build must not
// send the game to a wrong address. Each check is cheap and reads no more
// than a pattern's length of code, and nothing outside the image.
#include <cstddef>
#include <cstdint>
#include <span>

namespace lw::address {

// Where an entry's address belongs.
enum class CachedPlace {
  kCode,        // a function or a code site: the image's code
  kCallTarget,  // the target of a call: the image's code, or another module's
                // executable stub below the image within the call's reach (a
                // plugin that hooked the call)
  kData,        // a global or an object: the image outside its code and headers
};

struct CacheRule {
  CachedPlace place = CachedPlace::kCode;
  // A virtual table: these entries must point into the image's code.
  std::span<const std::int32_t> tableSlots;
  // Addresses the entry is known not to share (the hook sites resolved before it).
  std::span<const std::uintptr_t> distinctFrom;
};

// The rule an entry gets when its caller names none: what its numbers say.
// No displacement: a code site; a 5-byte call's displacement: a call target;
// any other displacement: an operand in the game's data.
CacheRule RuleFromNumbers(std::int32_t displacementOffset, std::int32_t instructionLength);

// The parts of the image at base, from its PE headers.
struct ImageBounds {
  std::uintptr_t begin = 0;       // the base
  std::uintptr_t end = 0;         // base + SizeOfImage
  std::uintptr_t headersEnd = 0;  // base + SizeOfHeaders
  std::uintptr_t codeBegin = 0;   // base + BaseOfCode
  std::uintptr_t codeEnd = 0;     // base + BaseOfCode + SizeOfCode
  bool Contains(std::uintptr_t address, std::size_t size) const;
  bool InCode(std::uintptr_t address, std::size_t size) const;
};
// Empty (nothing fits) when base is 0 or holds no PE headers.
ImageBounds BoundsOfImage(std::uintptr_t base);

// The address a stored 32-bit value stands for: base + value, or, for a value
// written for an address below the base, base - (2^32 - value). The second
// reading is taken when it is the one that fits the rule (it is tried first
// when both lie in mapped memory). 0 when no reading fits.
std::uintptr_t CachedAddress(const ImageBounds& bounds, std::uint32_t value, const CacheRule& rule,
                             const char* pattern /*nullable*/, std::int32_t offset,
                             std::int32_t displacementOffset);

// Whether address passes the rule: in its place, at its pattern when the
// pattern begins at the address itself (offset 0, no displacement), a table's
// entries pointing into code, and not one of the addresses to stay apart from.
bool FitsRule(const ImageBounds& bounds, std::uintptr_t address, const CacheRule& rule,
              const char* pattern /*nullable*/, std::int32_t offset,
              std::int32_t displacementOffset);

}  // namespace lw::address

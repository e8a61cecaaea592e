#pragma once
// The parts of the game image, from its PE headers: where an entry's site
// may lie before its bytes are looked at.
#include <cstddef>
#include <cstdint>

namespace lw::address {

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

}  // namespace lw::address

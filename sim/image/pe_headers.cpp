/*
 * Reads sizes from PE headers in memory, following the offset at 0x3C to the PE signature.
 */
#include <cstring>

#include "image/game_image.h"

namespace sim {

std::uint32_t SizeOfCode(std::uintptr_t base) {
  std::uint32_t lfanew = 0, size = 0;
  std::memcpy(&lfanew, reinterpret_cast<const void*>(base + 0x3C), 4);
  // 24 bytes of signature and file header, then 4 into the optional header.
  std::memcpy(&size, reinterpret_cast<const void*>(base + lfanew + 0x1C), 4);
  return size;
}

std::uint32_t SizeOfImage(std::uintptr_t base) {
  std::uint32_t lfanew = 0, size = 0;
  std::memcpy(&lfanew, reinterpret_cast<const void*>(base + 0x3C), 4);
  std::memcpy(&size, reinterpret_cast<const void*>(base + lfanew + 0x50), 4);
  return size;
}

}  // namespace sim

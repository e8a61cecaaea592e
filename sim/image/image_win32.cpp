#include <windows.h>

#include "image/game_image.h"

namespace sim {
namespace {

// An initialised array in a section that the linker merges into .text, so the
// executable's SizeOfCode covers it: the simulator's own executable is the
// game image, as GetModuleHandleA(nullptr) answers it.
constexpr std::size_t kAreaSize = 24u << 20;
__attribute__((section(".text$zz"), aligned(4096))) unsigned char g_area[kAreaSize] = {0xCC};

}  // namespace

bool MapGameImage(GameImage* image, std::string* error) {
  DWORD old = 0;
  if (!VirtualProtect(g_area, kAreaSize, PAGE_EXECUTE_READWRITE, &old)) {
    *error = "cannot make the image area writable";
    return false;
  }
  image->base = reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));
  image->area = g_area;
  image->areaSize = kAreaSize;
  image->scanEnd = image->base + SizeOfCode(image->base);
  return true;
}

bool SetAreaReadable(const GameImage& image, bool readable) {
  DWORD old = 0;
  return VirtualProtect(image.area, image.areaSize,
                        readable ? PAGE_EXECUTE_READWRITE : PAGE_NOACCESS, &old) != 0;
}

}  // namespace sim

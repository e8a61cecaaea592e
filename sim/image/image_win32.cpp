#include <windows.h>

#include <cstdio>

#include "image/game_image.h"

namespace sim {
namespace {

// An initialised array in a section that the linker merges into .text, so the
// executable's SizeOfCode covers it: the simulator's own executable is the
// game image, as GetModuleHandleA(nullptr) answers it.
constexpr std::size_t kAreaSize = 24u << 20;
#if defined(_MSC_VER) && !defined(__clang__)
#pragma section(".text$zz", read, execute)
__declspec(allocate(".text$zz")) alignas(4096) unsigned char g_area[kAreaSize] = {0xCC};
#else
__attribute__((section(".text$zz"), aligned(4096))) unsigned char g_area[kAreaSize] = {0xCC};
#endif

// The game's data: any of the executable's own data is within reach of the
// code's 32-bit displacements, and outside the scanned code.
constexpr std::size_t kDataSize = 1u << 20;
alignas(4096) unsigned char g_data[kDataSize];

std::uintptr_t g_guardBegin = 0;
std::uintptr_t g_guardEnd = 0;
std::uintptr_t g_guardBase = 0;
void* g_guard = nullptr;

// While the code is unreadable a fault inside it is the plugin scanning it:
// say so and end the run, rather than die of an anonymous access violation.
LONG CALLBACK OnFault(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
  if (record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record->NumberParameters < 2)
    return EXCEPTION_CONTINUE_SEARCH;
  auto at = static_cast<std::uintptr_t>(record->ExceptionInformation[1]);
  if (at < g_guardBegin || at >= g_guardEnd) return EXCEPTION_CONTINUE_SEARCH;
  char text[160];
  int n = std::snprintf(text, sizeof text,
                        "the plugin read the game's code while it was unreadable "
                        "(at base+0x%llX): a warm start must not scan\n",
                        static_cast<unsigned long long>(at - g_guardBase));
  DWORD written = 0;
  if (n > 0)
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(n), &written, nullptr);
  ExitProcess(3);
}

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
  image->codeSize = kAreaSize;
  image->data = g_data;
  image->dataSize = kDataSize;
  return true;
}

bool SetCodeReadable(const GameImage& image, bool readable) {
  if (!readable && !g_guard) {
    g_guardBegin = image.AreaBegin();
    g_guardEnd = image.CodeEnd();
    g_guardBase = image.base;
    g_guard = AddVectoredExceptionHandler(1, &OnFault);
  }
  DWORD old = 0;
  bool done = VirtualProtect(image.area, image.codeSize,
                             readable ? PAGE_EXECUTE_READWRITE : PAGE_NOACCESS, &old) != 0;
  if (readable && g_guard) {
    RemoveVectoredExceptionHandler(g_guard);
    g_guard = nullptr;
  }
  return done;
}

bool SetCodePagesReadable(const GameImage&, std::uintptr_t begin, std::size_t size) {
  DWORD old = 0;
  return VirtualProtect(reinterpret_cast<LPVOID>(begin), size, PAGE_EXECUTE_READWRITE, &old) != 0;
}

}  // namespace sim

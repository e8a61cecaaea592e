/*
 * Finds the module that holds an address by asking the loader, and reserves or allocates memory
 * below the game image with VirtualAlloc. Occupying drops the earlier reservations, then walks the
 * range region by region and keeps each new one in g_taken. The stub block is not in that list, so
 * a release leaves it in place.
 */
#include <windows.h>

#include <vector>

#include "machine/modules.h"

namespace sim {
namespace {
constexpr std::uintptr_t kReach = 0x78000000;
constexpr std::uintptr_t kGranularity = 0x10000;
constexpr std::uintptr_t kStubDistance = 0x200000;
std::vector<void*> g_taken;
}  // namespace

std::string ModuleNameAt(std::uintptr_t address) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCSTR>(address), &module))
    return {};
  char path[MAX_PATH] = {};
  GetModuleFileNameA(module, path, MAX_PATH);
  std::string name(path);
  // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
  // name.
  return name.substr(name.find_last_of("\\/") + 1);
}

void OccupyBelowImage(std::uintptr_t imageBase) {
  ReleaseBelowImage();
  std::uintptr_t low =
      imageBase > kReach + kGranularity ? imageBase - kReach - kGranularity : kGranularity;
  // Reserve every free region of the range, whole.
  for (std::uintptr_t at = low; at < imageBase;) {
    MEMORY_BASIC_INFORMATION mbi{};
    if (!VirtualQuery(reinterpret_cast<LPCVOID>(at), &mbi, sizeof mbi)) break;
    auto base = reinterpret_cast<std::uintptr_t>(mbi.BaseAddress);
    std::uintptr_t end = base + mbi.RegionSize;
    if (end > imageBase) end = imageBase;
    if (mbi.State == MEM_FREE) {
      // Reservations begin on 64 KiB boundaries: a free region at 0x12345000 is taken from
      // 0x12350000 on.
      std::uintptr_t from = (at + kGranularity - 1) & ~(kGranularity - 1);
      if (from < end) {
        if (void* block = VirtualAlloc(reinterpret_cast<LPVOID>(from), end - from, MEM_RESERVE,
                                       PAGE_NOACCESS))
          g_taken.push_back(block);
      }
    }
    // The fallback step keeps the walk moving should a region not end past at.
    at = end > at ? end : at + kGranularity;
  }
}

void ReleaseBelowImage() {
  // MEM_RELEASE demands size 0 and frees the whole reservation.
  for (void* block : g_taken) VirtualFree(block, 0, MEM_RELEASE);
  g_taken.clear();
}

std::uintptr_t StubBelowImage(std::uintptr_t imageBase, std::size_t index) {
  static void* block = nullptr;
  if (!block) {
    block = VirtualAlloc(reinterpret_cast<LPVOID>(imageBase - kStubDistance), kGranularity,
                         MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
    if (!block) return 0;
  }
  return reinterpret_cast<std::uintptr_t>(block) + 16 * index;
}

}  // namespace sim

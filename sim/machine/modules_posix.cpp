/*
 * Names the module behind an address through the dynamic loader and manages mappings below the
 * game image with mmap. Occupying first releases what an earlier call took, then notes each new
 * block in g_taken for the next release. The stub block is kept outside that list, so a release
 * leaves it mapped.
 */
#include <dlfcn.h>
#include <sys/mman.h>

#include <cstring>
#include <utility>
#include <vector>

#include "machine/modules.h"

namespace sim {
namespace {
constexpr std::uintptr_t kReach = 0x78000000;  // as far below the image as the plugin looks
constexpr std::uintptr_t kChunk = 0x10000;
constexpr std::uintptr_t kStubDistance = 0x200000;
std::vector<std::pair<void*, std::size_t>> g_taken;

// Maps [begin, end) where nothing is mapped yet, splitting around what is.
void Take(std::uintptr_t begin, std::uintptr_t end) {
  if (begin >= end) return;
  void* got = mmap(reinterpret_cast<void*>(begin), end - begin, PROT_NONE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
  if (got == reinterpret_cast<void*>(begin)) {
    g_taken.emplace_back(got, end - begin);
    return;
  }
  // A kernel that does not know MAP_FIXED_NOREPLACE treats the address as a mere hint and may map
  // elsewhere; such a block is of no use here and is given back.
  if (got != MAP_FAILED) munmap(got, end - begin);
  if (end - begin <= kChunk) return;  // something lives here already
  std::uintptr_t middle = begin + ((end - begin) / 2 / kChunk) * kChunk;
  Take(begin, middle);
  Take(middle, end);
}
}  // namespace

std::string ModuleNameAt(std::uintptr_t address) {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(address), &info) || !info.dli_fname) return {};
  const char* slash = std::strrchr(info.dli_fname, '/');
  return slash ? slash + 1 : info.dli_fname;
}

void OccupyBelowImage(std::uintptr_t imageBase) {
  ReleaseBelowImage();
  // For an image at a low address the subtraction would wrap around, so the range then starts at
  // kChunk.
  std::uintptr_t low = imageBase > kReach + kChunk ? imageBase - kReach - kChunk : kChunk;
  Take(low, imageBase);
}

std::uintptr_t StubBelowImage(std::uintptr_t imageBase, std::size_t index) {
  static void* block = nullptr;
  if (!block) {
    void* want = reinterpret_cast<void*>(imageBase - kStubDistance);
    void* got = mmap(want, kChunk, PROT_READ | PROT_WRITE | PROT_EXEC,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (got != want) {
      if (got != MAP_FAILED) munmap(got, kChunk);
      return 0;
    }
    block = got;
  }
  // Slot 3 lies 48 bytes in; indexes 0 to 4095 lie inside the 64 KiB block.
  return reinterpret_cast<std::uintptr_t>(block) + 16 * index;
}

void ReleaseBelowImage() {
  for (auto& [block, size] : g_taken) munmap(block, size);
  g_taken.clear();
}

}  // namespace sim

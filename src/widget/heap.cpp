/*
 * Passes allocations and frees to the game's main heap.
 */
#include "widget/heap.h"

#include "address/entry_points.h"

namespace lw::widget {

void* HeapAllocate(std::size_t size) noexcept {
  return ep::Heap::Allocate(ep::g_mainHeap.Get(), size, 0, false);
}

void HeapFree(void* block) noexcept { ep::Heap::Free(ep::g_mainHeap.Get(), block, false); }

void HeapTextBuffer::Release() noexcept {
  if (text) HeapFree(text);
  // Cleared so the destructor, which calls this again, does not free the block twice.
  text = nullptr;
  word = 0;
}

}  // namespace lw::widget

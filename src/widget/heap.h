#pragma once
// The game's main heap, and the heap-backed text record that the game's
// text-returning functions fill.
#include <cstddef>
#include <cstdint>

namespace lw::widget {

void* HeapAllocate(std::size_t size) noexcept;
void HeapFree(void* block) noexcept;

// Filled by the game (a description, an effect text); the text belongs to the
// game heap and goes back there when the buffer is released or leaves scope.
struct HeapTextBuffer {
  char* text = nullptr;  // null while empty
  std::uint32_t word = 0;
  // Some game functions are handed the whole record, so it all starts zero.
  std::uint32_t reserved = 0;

  HeapTextBuffer() = default;
  ~HeapTextBuffer() { Release(); }
  HeapTextBuffer(const HeapTextBuffer&) = delete;
  HeapTextBuffer& operator=(const HeapTextBuffer&) = delete;

  void Release() noexcept;
  const char* Text() const noexcept { return text ? text : ""; }
};
static_assert(offsetof(HeapTextBuffer, text) == 0);
static_assert(offsetof(HeapTextBuffer, word) == 8);
static_assert(sizeof(HeapTextBuffer) == 16);

}  // namespace lw::widget

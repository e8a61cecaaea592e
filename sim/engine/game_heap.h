#pragma once
// The game's main heap (Heap::Allocate, Heap::Free on g_mainHeap), with an
// account of every block the plugin holds and how it was allocated. Freeing a
// block the heap never gave out is refused and reported instead of corrupting
// memory.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/ms_abi.h"

namespace sim {

class GameHeap {
 public:
  struct Block {
    std::size_t alignment = 0;
    bool aligned = false;  // the flag it was allocated with; Free must repeat it
    bool leakReported = false;
    bool gameOwned = false;  // the game's own, or taken over by a game object
    std::size_t size = 0;
    std::string what;
  };

  // The heap object the plugin must pass (g_mainHeap); null accepts any.
  void SetHeapObject(const void* heap) { heapObject_ = heap; }

  void* PluginAllocate(const void* heap, std::uint64_t size, std::uint32_t alignment, bool aligned);
  void PluginFree(const void* heap, void* block, bool aligned);

  // A block a game function hands the plugin to free (a text it returns).
  void* AllocateForPlugin(std::size_t size, const std::string& what);

  // A block of the game's own (a table's array), which the plugin may free.
  void* AllocateForGame(std::size_t size, const std::string& what);
  // A game object keeps a block the plugin allocated (a grown table).
  void GameTakes(const void* block);
  // The live block starting at `block`, or null.
  const Block* Find(const void* block) const;
  // The next `allowed` allocations succeed, the one after is refused (once).
  void RefuseAfter(std::size_t allowed);

  std::vector<std::pair<const void*, Block>> PluginHeld() const;
  void ForgivePlugin();
  std::size_t LiveBlocks() const { return blocks_.size(); }
  void Reset();

 private:
  void* Allocate(std::size_t size, std::size_t alignment, bool aligned, const std::string& what);
  bool CheckHeap(const void* heap, const char* where) const;

  const void* heapObject_ = nullptr;
  long long refuseIn_ = -1;  // allocations until the refused one; -1: none
  std::map<const void*, Block> blocks_;
};

GameHeap& Heap();

void* SIM_GAMECALL FakeHeapAllocate(void* heap, std::uint64_t size, std::uint32_t alignment,
                                    bool aligned) noexcept;
void SIM_GAMECALL FakeHeapFree(void* heap, void* block, bool aligned) noexcept;

}  // namespace sim

/*
 * Backs the game's heap with aligned operator new and a map from block address to a record of its
 * size, alignment, flag and origin. The plugin's calls come in through the two fakes, which run
 * the checked PluginAllocate and PluginFree inside Guarded; blocks made for the game side skip
 * those checks but land in the same map. A free goes ahead only for an address found there, and
 * the leak list is what the map holds once game-owned and forgiven blocks are left out.
 */
#include "engine/game_heap.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/report.h"
#include "engine/text.h"

namespace sim {
namespace {

constexpr std::size_t kMinimumAlignment = 16;
// Larger requests are a fault of the caller, not a reason to exhaust the machine.
constexpr std::uint64_t kLargestBlock = 1ull << 30;

std::string Address(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", p);
  return text;
}

}  // namespace

GameHeap& Heap() {
  static GameHeap heap;
  return heap;
}

bool GameHeap::CheckHeap(const void* heap, const char* where) const {
  if (heapObject_ && heap != heapObject_) {
    ReportFault(std::string(where) + " was called on " + Address(heap) + ", not on g_mainHeap");
    return false;
  }
  return true;
}

void* GameHeap::Allocate(std::size_t size, std::size_t alignment, bool aligned,
                         const std::string& what) {
  if (alignment < kMinimumAlignment) alignment = kMinimumAlignment;
  // Zero-sized requests still get a block of their own, as from the game.
  std::size_t bytes = size ? size : 1;
  void* block = ::operator new(bytes, std::align_val_t(alignment), std::nothrow);
  if (!block) return nullptr;
  std::memset(block, 0xCD, bytes);  // never hand out zeroes the caller did not write
  Block record;
  // Keeps the size asked for, so a zero-sized block shows 0 although one byte backs it.
  record.size = size;
  record.alignment = alignment;
  record.aligned = aligned;
  record.what = what;
  blocks_[block] = record;
  return block;
}

void* GameHeap::PluginAllocate(const void* heap, std::uint64_t size, std::uint32_t alignment,
                               bool aligned) {
  if (!CheckHeap(heap, "Heap::Allocate")) return nullptr;
  if (size > kLargestBlock) {
    ReportFault("Heap::Allocate of " + std::to_string(size) + " bytes");
    return nullptr;
  }
  // 24 & 23 is 16, so 24 is refused; 0 passes, and Allocate raises it to 16.
  if (alignment & (alignment - 1)) {
    ReportFault("Heap::Allocate with alignment " + std::to_string(alignment) +
                ", not a power of two");
    return nullptr;
  }
  std::string what = std::to_string(size) + " bytes from Heap::Allocate";
  // The counter is tested before it is lowered: RefuseAfter(2) lets two requests through as it
  // goes from 2 to 1 to 0, then the third is refused and it returns to -1. Requests rejected above
  // don't use up the count.
  if (refuseIn_ == 0) {
    refuseIn_ = -1;
    AddRecord(Json{{"heap-refused", what}});
    return nullptr;
  }
  if (refuseIn_ > 0) --refuseIn_;
  return Allocate(static_cast<std::size_t>(size), alignment, aligned, what);
}

void* GameHeap::AllocateForGame(std::size_t size, const std::string& what) {
  void* block = AllocateForPlugin(size, what);
  // AllocateForPlugin throws rather than return null, so this finds the record just made and never
  // adds an entry under null.
  blocks_[block].gameOwned = true;
  return block;
}

void GameHeap::GameTakes(const void* block) {
  auto it = blocks_.find(block);
  if (it != blocks_.end()) it->second.gameOwned = true;
}

const GameHeap::Block* GameHeap::Find(const void* block) const {
  auto it = blocks_.find(block);
  return it == blocks_.end() ? nullptr : &it->second;
}

void GameHeap::RefuseAfter(std::size_t allowed) { refuseIn_ = static_cast<long long>(allowed); }

void GameHeap::PluginFree(const void* heap, void* block, bool aligned) {
  if (!CheckHeap(heap, "Heap::Free")) return;
  if (!block) return;  // as the game's heap: nothing to do
  auto it = blocks_.find(block);
  if (it == blocks_.end()) {
    ReportFault("Heap::Free of " + Address(block) +
                ", which the game heap did not give out (or which is free already); refused");
    return;
  }
  // A wrong flag is reported, but the block is still freed: the release depends on the recorded
  // alignment, not on the flag.
  if (it->second.aligned != aligned) {
    ReportFault("Heap::Free of a block (" + it->second.what + ") with the aligned flag " +
                (aligned ? "set" : "clear") + ", unlike its allocation");
  }
  // Copied before the erase destroys the record; operator delete must be given the alignment
  // operator new got.
  std::size_t alignment = it->second.alignment;
  blocks_.erase(it);
  ::operator delete(block, std::align_val_t(alignment));
}

void* GameHeap::AllocateForPlugin(std::size_t size, const std::string& what) {
  void* block = Allocate(size, kMinimumAlignment, false, what);
  if (!block) throw std::bad_alloc();
  return block;
}

std::vector<std::pair<const void*, GameHeap::Block>> GameHeap::PluginHeld() const {
  std::vector<std::pair<const void*, Block>> held;
  for (const auto& [address, block] : blocks_)
    if (!block.leakReported && !block.gameOwned) held.emplace_back(address, block);
  return held;
}

void GameHeap::ForgivePlugin() {
  // Marks the blocks instead of dropping them, so a later free still finds them and Reset still
  // releases them.
  for (auto& [address, block] : blocks_) block.leakReported = true;
}

void GameHeap::Reset() {
  // Releases the game's blocks as well as the plugin's, so no pointer handed out earlier may be
  // used after this.
  for (auto& [address, block] : blocks_)
    ::operator delete(const_cast<void*>(address), std::align_val_t(block.alignment));
  blocks_.clear();
  heapObject_ = nullptr;
  refuseIn_ = -1;
}

void* SIM_GAMECALL FakeHeapAllocate(void* heap, std::uint64_t size, std::uint32_t alignment,
                                    bool aligned) noexcept {
  void* block = nullptr;
  Guarded("Heap::Allocate", [&] { block = Heap().PluginAllocate(heap, size, alignment, aligned); });
  return block;
}

void SIM_GAMECALL FakeHeapFree(void* heap, void* block, bool aligned) noexcept {
  Guarded("Heap::Free", [&] { Heap().PluginFree(heap, block, aligned); });
}

}  // namespace sim

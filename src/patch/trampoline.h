#pragma once
// The branch trampoline: a block of executable memory just below the game
// image, so that a 5-byte relative call in game code can reach it, holding
// one 14-byte absolute jump per redirected call.
#include <cstddef>
#include <cstdint>

#include "patch/memory_ops.h"

namespace lw::patch {

inline constexpr std::size_t kTrampolineSize = 0x10000;
inline constexpr std::size_t kCallStubSize = 14;
// How far below the image base the search for free space goes.
inline constexpr std::uintptr_t kTrampolineSearchRange = 0x78000000;

class BranchTrampoline {
 public:
  constexpr BranchTrampoline() noexcept : memory_(nullptr) {}
  constexpr explicit BranchTrampoline(MemoryOps& memory) noexcept : memory_(&memory) {}
  ~BranchTrampoline();
  BranchTrampoline(const BranchTrampoline&) = delete;
  BranchTrampoline& operator=(const BranchTrampoline&) = delete;

  // Takes the top 64 KB of the highest free region below the image, walking
  // whole regions downward; success leaves m_base set. Does nothing when the
  // block already exists.
  void ReserveBelowImage();

  // Points the 5-byte E8 call at site to a new stub that jumps to handler.
  // False, with the site untouched, when its bytes can't be made writable.
  bool InstallCallHook(std::uintptr_t site, std::uintptr_t handler);

  // Gives the block back; m_base is null afterwards.
  void Release();

  void* m_base = nullptr;
  std::size_t capacity = 0;
  std::size_t used = 0;

  // The memory services it works with; the hooks beside it use the same.
  MemoryOps& Memory() const { return memory_ ? *memory_ : DefaultMemory(); }

 private:
  MemoryOps* memory_;
};

// The plugin's trampoline, released when the module unloads.
BranchTrampoline& Trampoline() noexcept;

// Replaces the pointer-sized entry at address entry (a virtual-table slot)
// with newPointer and answers what it held; 0, with the entry unchanged, when
// it can't be made writable.
std::uintptr_t SwapTableEntry(std::uintptr_t entry, std::uintptr_t newPointer);
std::uintptr_t SwapTableEntry(std::uintptr_t entry, std::uintptr_t newPointer, MemoryOps& memory);

// Entry slot of the virtual table at table: true, with what it held in
// previous, once swapped; false, after one log line naming the table and the
// slot, when the entry can't be made writable (previous is 0 then).
bool SwapTableEntry(const char* tableName, std::uintptr_t table, std::size_t slot,
                    std::uintptr_t newPointer, MemoryOps& memory, std::uintptr_t* previous);

}  // namespace lw::patch

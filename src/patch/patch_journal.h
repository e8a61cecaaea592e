#pragma once
// What the load step patched, with the bytes each place held before, so that
// a load that fails after its first patch can give the game back exactly the
// code and tables it had: F4SE unloads a plugin whose load answered false,
// and nothing of the game may point into it then.
#include <cstddef>
#include <cstdint>

#include "patch/memory_ops.h"

namespace lw::patch {

class PatchJournal {
 public:
  static constexpr std::size_t kMaxPatches = 8;
  static constexpr std::size_t kMaxBytes = 8;

  explicit PatchJournal(MemoryOps& memory) noexcept : memory_(memory) {}

  // Keeps the size bytes at address (at most kMaxBytes) before they are
  // patched. Throws std::length_error past kMaxPatches.
  void Save(std::uintptr_t address, std::size_t size);
  // Forgets the last place saved (its patch was not made after all).
  void DropLast() noexcept;
  // Writes every kept content back, the last patched first, under the same
  // protection dance as the patch; then forgets them all. A place that can't
  // be made writable again is logged.
  void UndoAll() noexcept;
  std::size_t Count() const noexcept { return count_; }

 private:
  struct Saved {
    std::uintptr_t address = 0;
    std::size_t size = 0;
    unsigned char bytes[kMaxBytes] = {};
  };
  MemoryOps& memory_;
  Saved saved_[kMaxPatches];
  std::size_t count_ = 0;
};

}  // namespace lw::patch

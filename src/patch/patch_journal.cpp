/*
 * Keeps the original bytes of patched places in a fixed array used as a stack, and writes them
 * back on request.
 */
#include "patch/patch_journal.h"

#include <cinttypes>
#include <cstring>
#include <stdexcept>

#include "log/log.h"

namespace lw::patch {

void PatchJournal::Save(std::uintptr_t address, std::size_t size) {
  // Checked before anything is stored, so a throw leaves the journal unchanged.
  if (count_ == kMaxPatches || size > kMaxBytes)
    throw std::length_error("more patches than the journal keeps");
  Saved& saved = saved_[count_];
  saved.address = address;
  saved.size = size;
  std::memcpy(saved.bytes, reinterpret_cast<const void*>(address), size);
  ++count_;
}

void PatchJournal::DropLast() noexcept {
  if (count_ > 0) --count_;
}

void PatchJournal::UndoAll() noexcept {
  // Going backwards matters if one address was saved twice: its oldest bytes are written last and
  // remain.
  while (count_ > 0) {
    const Saved& saved = saved_[--count_];
    std::uint32_t oldProtection = 0;
    if (!memory_.Protect(saved.address, saved.size, platform::kPageExecuteReadWrite,
                         &oldProtection)) {
      LogMessage("couldn't restore the game's bytes at %016" PRIX64 " (%08X)",
                 static_cast<std::uint64_t>(saved.address),
                 static_cast<unsigned>(memory_.LastError()));
      // The count is already lowered, so this place is given up and the remaining ones are still
      // restored.
      continue;
    }
    std::memcpy(reinterpret_cast<void*>(saved.address), saved.bytes, saved.size);
    std::uint32_t ignored = 0;
    memory_.Protect(saved.address, saved.size, oldProtection, &ignored);
  }
}

}  // namespace lw::patch

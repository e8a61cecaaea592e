#include "widget/menu_lookup.h"

#include <cstddef>
#include <cstdint>

#include "address/entry_points.h"
#include "game/field.h"

namespace lw::widget {
namespace {

// The UI object's menu table.
using TableCapacity = game::Field<std::uint32_t, 0x1B4>;
using TableSentinel = game::Field<const unsigned char*, 0x1C0>;
using TableEntries = game::Field<const unsigned char*, 0x1D0>;

// One 40-byte entry of the table.
constexpr std::size_t kEntrySize = 40;
using EntryKey = game::Field<const void*, 0x00>;
using EntryInstance = game::Field<void*, 0x08>;
using EntryNext = game::Field<const unsigned char*, 0x20>;

using MenuMovieView = game::Field<GFxMovieView*, 0x40>;

class MenuTableLock {
 public:
  MenuTableLock() noexcept : lock_(ep::globalMenuTableLock.Get()) {
    ep::SimpleLock::LockThis(lock_);
  }
  ~MenuTableLock() { ep::SimpleLock::ReleaseThis(lock_); }
  MenuTableLock(const MenuTableLock&) = delete;
  MenuTableLock& operator=(const MenuTableLock&) = delete;

 private:
  void* lock_;
};

void* FindLocked(const void* ui, const void* key) noexcept {
  const unsigned char* entries = TableEntries::Read(ui);
  if (!entries) return nullptr;
  std::uint32_t capacity = TableCapacity::Read(ui);
  // An empty table has no home entry to look at.
  if (capacity == 0) return nullptr;

  std::uint32_t hash = 0;
  ep::CalculateCRC32_64(&hash, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key)),
                        0);
  std::size_t home = (capacity - 1) & hash;
  const unsigned char* entry = entries + home * kEntrySize;
  if (!EntryNext::Read(entry)) return nullptr;  // an empty slot

  // A chain links distinct entries of the table, so it is never longer than
  // the table; the bound keeps a damaged chain from looping for ever.
  const unsigned char* sentinel = TableSentinel::Read(ui);
  for (std::uint32_t step = 0; step < capacity && entry && entry != sentinel; ++step) {
    if (EntryKey::Read(entry) == key) return EntryInstance::Read(entry);
    entry = EntryNext::Read(entry);
  }
  return nullptr;
}

}  // namespace

void* GetMenu(void* ui, const BSFixedString* name) noexcept {
  if (!name || !ui) return nullptr;
  MenuTableLock lock;
  return FindLocked(ui, name->entry);
}

GFxMovieRoot* GetHUDMovieRoot(const BSFixedString& hudMenuName) noexcept {
  void* ui = ep::g_ui.Get();
  if (!ui) return nullptr;
  void* menu = GetMenu(ui, &hudMenuName);
  if (!menu) return nullptr;
  // A menu still being set up may not have its movie yet.
  return MovieRootOf(MenuMovieView::Read(menu));
}

}  // namespace lw::widget

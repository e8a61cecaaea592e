/*
 * Keeps the registered menus in a list and builds from it the scatter table that the game's UI
 * object points to. Put updates the list and the table together, and Rebuild places the whole list
 * again when the capacity changes. Publish copies the capacity, the sentinel's address and the
 * array's address into the object, so it must follow each change of the array or of whether the
 * table exists.
 */
#include "ui/menu_table.h"

#include <cstring>
#include <stdexcept>

#include "engine/crc32.h"
#include "engine/string_pool.h"

namespace sim {
namespace {

constexpr std::size_t kObjectSize = 0x400;
constexpr int kCollisionSearchLimit = 1 << 20;

std::uint32_t HashOf(const void* key) {
  return Crc32Of64(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key)), 0);
}

bool PowerOfTwo(std::uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

}  // namespace

MenuTable::MenuTable() : object_(new std::uint64_t[kObjectSize / 8]()) { Rebuild(); }

void MenuTable::Publish() {
  auto* bytes = reinterpret_cast<unsigned char*>(object_.get());
  // A table that does not exist shows capacity 0 and a null array, while entries_ is kept for when
  // it returns.
  std::uint32_t capacity = exists_ ? capacity_ : 0;
  const MenuEntry* sentinel = &sentinel_;
  const MenuEntry* entries = exists_ ? entries_.get() : nullptr;
  std::memcpy(bytes + kCapacityOffset, &capacity, sizeof capacity);
  std::memcpy(bytes + kSentinelOffset, &sentinel, sizeof sentinel);
  std::memcpy(bytes + kEntriesOffset, &entries, sizeof entries);
}

void MenuTable::Rebuild() {
  entries_.reset(new MenuEntry[capacity_]());
  // The search for a free slot starts again from the top of the new array.
  freeCursor_ = capacity_;
  for (const KnownMenu& menu : menus_) Insert(menu);
  Publish();
}

void MenuTable::SetTableExists(bool exists) {
  exists_ = exists;
  Publish();
}

void MenuTable::SetCapacity(std::uint32_t capacity) {
  // Insert relies on this: with a slot for every menu, FreeEntry always finds one.
  if (!PowerOfTwo(capacity) || capacity < menus_.size())
    throw std::runtime_error(
        "the menu table's capacity must be a power of two that holds its menus");
  capacity_ = capacity;
  Rebuild();
}

MenuEntry* MenuTable::HomeEntry(const void* key) const {
  return &entries_[HashOf(key) & (capacity_ - 1)];
}

std::uint32_t MenuTable::HomeOf(const std::string& name) const {
  const void* key = Strings().Intern(name);
  std::uint32_t home = HashOf(key) & (capacity_ - 1);
  Strings().GameRelease(key);
  return home;
}

MenuEntry* MenuTable::FindEntry(const void* key) const {
  MenuEntry* entry = HomeEntry(key);
  // An empty slot links to null, not to the sentinel, so the loop below would run into the null.
  if (!entry->next) return nullptr;
  for (; entry != &sentinel_; entry = entry->next)
    if (entry->key == key) return entry;
  return nullptr;
}

MenuEntry* MenuTable::FreeEntry() {
  // The cursor only moves down. Slots are emptied only by Rebuild, which resets it, so the slots
  // already passed are still in use.
  while (freeCursor_ > 0) {
    MenuEntry* entry = &entries_[--freeCursor_];
    if (!entry->next) return entry;
  }
  return nullptr;
}

// Like the game's scatter table: a new key takes its home slot when that is
// empty or held by a key from another chain (which moves out); otherwise it
// takes a free slot at the end of its home's chain.
void MenuTable::Insert(const KnownMenu& menu) {
  // With capacity 4, A and B of home 1 take slot 1 and then slot 3, linked 1 to 3. C of home 3
  // finds B in its slot, so B moves to slot 2, slot 1 links to 2, and C takes slot 3.
  MenuEntry* home = HomeEntry(menu.key);
  if (!home->next) {
    *home = MenuEntry{menu.key, menu.menu, nullptr, nullptr, &sentinel_};
    return;
  }
  MenuEntry* free = FreeEntry();
  if (!free) throw std::logic_error("the menu table has no free entry");  // Put grows it first
  MenuEntry* occupantHome = HomeEntry(home->key);
  if (occupantHome != home) {
    *free = *home;
    // The copy kept the occupant's own link, so only its predecessor has to be redirected. The
    // occupant is on its home's chain, so the search reaches it.
    MenuEntry* before = occupantHome;
    while (before->next != home) before = before->next;
    before->next = free;
    *home = MenuEntry{menu.key, menu.menu, nullptr, nullptr, &sentinel_};
    return;
  }
  MenuEntry* last = home;
  while (last->next != &sentinel_) last = last->next;
  *free = MenuEntry{menu.key, menu.menu, nullptr, nullptr, &sentinel_};
  last->next = free;
}

void MenuTable::Put(const std::string& name, void* menu) {
  for (KnownMenu& known : menus_) {
    if (known.name != name) continue;
    known.menu = menu;
    // The list and the entry must both change, because Rebuild restores instances from the list.
    if (MenuEntry* entry = FindEntry(known.key)) entry->menu = menu;
    return;
  }
  KnownMenu fresh{Strings().Intern(name), name, menu};
  // Added before the size check so that Rebuild places the new menu too: the 65th menu in 64 slots
  // doubles the table to 128.
  menus_.push_back(fresh);
  if (menus_.size() > capacity_) {
    // Full: twice the room, every menu placed again.
    capacity_ *= 2;
    Rebuild();
  } else {
    Insert(fresh);
  }
}

bool MenuTable::Registered(const std::string& name) const {
  for (const auto& known : menus_)
    if (known.name == name) return true;
  return false;
}

std::vector<std::string> MenuTable::AddCollisions(const std::string& name, int count) {
  std::uint32_t home = HomeOf(name);
  std::vector<std::string> added;
  for (int i = 0; static_cast<int>(added.size()) < count && i < kCollisionSearchLimit; ++i) {
    std::string candidate = "CollidingMenu" + std::to_string(i);
    if (Registered(candidate) || HomeOf(candidate) != home) continue;
    // A doubled capacity changes the mask, and names that shared a slot could then part.
    if (menus_.size() + 1 > capacity_)  // growing would scatter them again
      throw std::runtime_error("the menu table has no room for menus that collide with \"" + name +
                               "\"");
    Put(candidate, nullptr);
    added.push_back(candidate);
  }
  if (static_cast<int>(added.size()) < count)
    throw std::runtime_error("cannot find names that collide with \"" + name + "\"");
  return added;
}

std::vector<std::string> MenuTable::ChainOf(const std::string& name) const {
  std::vector<std::string> chain;
  const void* key = Strings().Intern(name);
  const MenuEntry* entry = HomeEntry(key);
  Strings().GameRelease(key);
  if (!entry->next) return chain;
  for (; entry != &sentinel_; entry = entry->next) chain.push_back(Strings().TextOf(entry->key));
  return chain;
}

}  // namespace sim

#pragma once
// The UI object (what g_ui points to) with the game's menu table: a scatter
// table of 40-byte entries keyed by pooled-string entry pointers, hashed with
// the game's CRC-32, collisions chained through the entries themselves and
// every chain ended by the table's sentinel.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sim {

struct MenuEntry {
  const void* key;  // the name's pool entry
  void* menu;       // the menu instance; null while closed
  void* create;     // how the game makes the menu; unused here
  void* reserved;
  MenuEntry* next;  // null: an empty slot; the sentinel ends a chain
};
static_assert(sizeof(MenuEntry) == 40);

class MenuTable {
 public:
  static constexpr std::size_t kCapacityOffset = 0x1B4;
  static constexpr std::size_t kSentinelOffset = 0x1C0;
  static constexpr std::size_t kEntriesOffset = 0x1D0;
  static constexpr std::uint32_t kDefaultCapacity = 64;

  MenuTable();
  MenuTable(const MenuTable&) = delete;
  MenuTable& operator=(const MenuTable&) = delete;

  void* Object() { return object_.get(); }

  // The entry array comes and goes; the registered menus are kept either way.
  void SetTableExists(bool exists);
  bool TableExists() const { return exists_; }
  // A power of two; the table is rebuilt at that size.
  void SetCapacity(std::uint32_t capacity);
  std::uint32_t Capacity() const { return capacity_; }

  // Registers the menu or changes its instance (null: closed).
  void Put(const std::string& name, void* menu);
  bool Registered(const std::string& name) const;

  // Registers `count` other menus whose names hash to the same slot as
  // `name`'s, so a lookup of `name` has to walk a chain. Answers their names.
  std::vector<std::string> AddCollisions(const std::string& name, int count);

  // The entries of `name`'s home slot's chain, home first (for the records).
  std::vector<std::string> ChainOf(const std::string& name) const;
  std::uint32_t HomeOf(const std::string& name) const;

 private:
  struct KnownMenu {
    const void* key;
    std::string name;
    void* menu;
  };

  void Rebuild();
  void Insert(const KnownMenu& menu);
  MenuEntry* FindEntry(const void* key) const;
  MenuEntry* HomeEntry(const void* key) const;
  MenuEntry* FreeEntry();
  void Publish();

  std::unique_ptr<std::uint64_t[]> object_;
  std::unique_ptr<MenuEntry[]> entries_;
  MenuEntry sentinel_{};
  std::uint32_t capacity_ = kDefaultCapacity;
  std::uint32_t freeCursor_ = 0;
  bool exists_ = true;
  std::vector<KnownMenu> menus_;  // in order of registration
};

}  // namespace sim

// Self-check case of the menu table: looked up from the documented layout
// alone, the way the plugin looks up a menu.
#include <algorithm>

#include "engine/crc32.h"
#include "engine/game_globals.h"
#include "engine/game_locks.h"
#include "engine/string_pool.h"
#include "scaleform/movie.h"
#include "self_check/self_check.h"
#include "ui/ui_state.h"

namespace sim {
namespace {

// Finds menus by reading the UI object at fixed offsets, and checks the answers against the
// MenuTable model and each movie's MenuInstance. LookUp turns the name into a pooled string,
// hashes that string's address to pick a home slot and follows the links to the sentinel, all
// under the menu table lock. CheckMenuTable closes, hides, crowds and grows the table between
// lookups. Its steps build on each other: the last ones expect the menus registered earlier to be
// found still.
void* LookUp(const char* name) {
  auto make = FakeAs<decltype(&FakeBSFixedStringCtor)>("BSFixedString::ctor");
  auto release = FakeAs<decltype(&FakeBSFixedStringRelease)>("BSFixedString::Release");
  auto lock = FakeAs<decltype(&FakeSimpleLockLockThis)>("SimpleLock::LockThis");
  auto unlock = FakeAs<decltype(&FakeSimpleLockReleaseThis)>("SimpleLock::ReleaseThis");
  auto crc = FakeAs<decltype(&FakeCalculateCRC32_64)>("CalculateCRC32_64");

  void* ui = *Globals().ui;
  // Leaves before the key is made and the lock is taken, so nothing has to be given back.
  if (!ui) return nullptr;
  void* key = nullptr;
  make(&key, name);
  void* menu = nullptr;
  // Capacity, sentinel and entries are read under one lock because they must belong together; the
  // table can grow. The search leaves its loop with break, not return, so the unlock below is
  // reached.
  lock(Globals().menuTableLock);
  auto capacity = Get<std::uint32_t>(ui, 0x1B4);
  auto sentinel = Get<const unsigned char*>(ui, 0x1C0);
  auto entries = Get<const unsigned char*>(ui, 0x1D0);
  if (entries) {
    std::uint32_t hash = 0;
    crc(&hash, reinterpret_cast<std::uintptr_t>(key), 0);
    // Capacity is a power of two, so the mask acts as a modulo: with 128 slots, hash 0x1234 gives
    // slot 52, which is 2080 bytes in.
    const unsigned char* entry = entries + 40 * (hash & (capacity - 1));
    // A null link marks an unused slot. The last entry of a chain links to the sentinel instead,
    // so the two cases stay apart.
    if (Get<const void*>(entry, 0x20)) {
      for (; entry != sentinel; entry = Get<const unsigned char*>(entry, 0x20)) {
        // Comparing addresses is enough because equal texts share one pooled entry. A closed menu
        // matches here too, but its stored pointer is null.
        if (Get<const void*>(entry, 0) == key) {
          menu = Get<void*>(entry, 0x08);
          break;
        }
      }
    }
  }
  unlock(Globals().menuTableLock);
  release(&key);
  return menu;
}

// Callers keep the reference, or its address, while creating further movies, so a movie must not
// move once created.
Movie& MenuMovie(const std::string& name) {
  MovieOptions options;
  options.menu = name;
  options.mainClass = name;
  return TheMovies().Create(options, Globals().movieRootTable);
}

}  // namespace

void CheckMenuTable(Check& check) {
  MenuTable& table = Ui().table;
  check.Expect(*Globals().ui == nullptr, "no UI object before the first menu");
  check.Expect(LookUp("HUDMenu") == nullptr, "so no menu either");

  // No RegisterMenu call comes before the next lookup: CaseMovie itself leaves the HUD menu open
  // in the table.
  Movie& hud = CaseMovie(HudOptions());
  check.Expect(*Globals().ui == table.Object(), "g_ui points at the UI object");
  check.Expect(Get<std::uint32_t>(table.Object(), 0x1B4) == MenuTable::kDefaultCapacity,
               "the capacity is published");
  void* menu = LookUp("HUDMenu");
  check.Expect(menu == hud.MenuInstance(), "an open menu is found");
  // After a failed lookup view is null and the comparison with hud.View() fails first, so offset
  // 0x18 is not read through null.
  void* view = menu ? Get<void*>(menu, 0x40) : nullptr;
  check.Expect(view == hud.View() && Get<void*>(view, 0x18) == hud.Root(),
               "its instance leads to the view and the root");

  RegisterMenu(hud, false);
  check.Expect(table.Registered("HUDMenu") && LookUp("HUDMenu") == nullptr,
               "a closed menu is registered and gives null");
  // Opened again because the later checks expect HUDMenu to be found.
  RegisterMenu(hud, true);
  check.Expect(LookUp("NoSuchMenu") == nullptr, "an unregistered menu gives null");

  table.SetTableExists(false);
  check.Expect(Get<const void*>(table.Object(), 0x1D0) == nullptr && LookUp("HUDMenu") == nullptr,
               "without the entry array nothing is found");
  table.SetTableExists(true);
  check.Expect(LookUp("HUDMenu") == hud.MenuInstance(), "and everything again once it is back");

  // A menu at the end of a chain, and a chain that ends without the name.
  Movie& chained = MenuMovie("ChainedMenu");
  // The colliding menus go in before ChainedMenu is registered, which puts it behind them. The
  // chain may be longer than 4 if an earlier menu shares the slot.
  std::vector<std::string> before = table.AddCollisions("ChainedMenu", 3);
  RegisterMenu(chained, true);
  std::vector<std::string> chain = table.ChainOf("ChainedMenu");
  check.Expect(chain.size() >= 4 && chain.back() == "ChainedMenu",
               "the new menu is last in its chain, behind the three that collide");
  bool shared = true;
  for (const std::string& name : chain)
    shared = shared && table.HomeOf(name) == table.HomeOf("ChainedMenu");
  for (const std::string& name : before)
    shared = shared && std::find(chain.begin(), chain.end(), name) != chain.end();
  check.Expect(shared, "the chain holds the colliding menus, all of the same home slot");
  check.Expect(LookUp("ChainedMenu") == chained.MenuInstance(), "the walk finds it");
  std::vector<std::string> ghosts = table.AddCollisions("GhostMenu", 2);
  std::vector<std::string> ghostChain = table.ChainOf("GhostMenu");
  bool walked = ghostChain.size() >= 2;
  for (const std::string& name : ghosts)
    walked = walked && std::find(ghostChain.begin(), ghostChain.end(), name) != ghostChain.end();
  check.Expect(walked && LookUp("GhostMenu") == nullptr,
               "a walk through a chain without the name meets the sentinel and gives null");

  // More menus than the capacity: the table grows and keeps every menu.
  std::vector<Movie*> many;
  for (int i = 0; i < 80; ++i) {
    many.push_back(&MenuMovie("Menu" + std::to_string(i)));
    RegisterMenu(*many.back(), true);
  }
  // 128 is the smallest power of two that holds 80 menus. The published capacity has to follow the
  // model's, because LookUp builds its mask from it.
  check.Expect(
      Get<std::uint32_t>(table.Object(), 0x1B4) == table.Capacity() && table.Capacity() >= 128,
      "the table grew to a larger power of two");
  bool all =
      LookUp("HUDMenu") == hud.MenuInstance() && LookUp("ChainedMenu") == chained.MenuInstance();
  for (int i = 0; i < 80; ++i)
    all = all && LookUp(("Menu" + std::to_string(i)).c_str()) == many[i]->MenuInstance();
  check.Expect(all, "every menu is still found");
  check.Expect(Locks().Depth(Globals().menuTableLock) == 0, "every lookup gave the lock back");
}

}  // namespace sim

/*
 * Runs the menu lookup against a table laid out in plain byte buffers. FakeUi holds the table,
 * while GameSide supplies the lock and the hash and notes how they are used. A lookup takes the
 * lock, hashes the address of the name's entry, masks the hash to a home entry and follows the
 * next links until the key or the sentinel turns up. The tests vary the table's contents and check
 * each time that the lock has been let go.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "address/entry_points.h"
#include "test_widget_fakes.h"
#include "widget/game_string.h"
#include "widget/menu_lookup.h"

namespace {

using lw_test::SlotOverride;

// The game's menu table, laid out here from the documented offsets.
class FakeUi {
 public:
  // The next link at 0x20 is the last field used, and its eight bytes end at 40.
  static constexpr std::size_t kEntrySize = 40;

  // The buffer ends right after the entry pointer at 0x1D0. Both vectors start zeroed, so entries
  // a test does not set have a null next link and count as empty. The object must not be copied,
  // as the buffer holds the address of its own sentinel.
  explicit FakeUi(std::uint32_t capacity) : ui_(0x1D8), entries_(capacity * kEntrySize) {
    Put(ui_.data() + 0x1B4, capacity);
    Put(ui_.data() + 0x1C0, Sentinel());
    Put(ui_.data() + 0x1D0, entries_.data());
  }

  void* Ui() { return ui_.data(); }
  unsigned char* Entry(std::size_t i) { return entries_.data() + i * kEntrySize; }
  unsigned char* Sentinel() { return sentinel_; }
  // The capacity stays as it was, so the missing array alone has to stop the lookup.
  void DropEntryArray() { Put(ui_.data() + 0x1D0, static_cast<void*>(nullptr)); }

  // key, instance, next
  void SetEntry(unsigned char* entry, const void* key, void* instance, const void* next) {
    Put(entry + 0x00, key);
    Put(entry + 0x08, instance);
    Put(entry + 0x20, next);
  }

 private:
  template <class T>
  static void Put(unsigned char* at, T value) {
    // The type of the value decides how many bytes are written: four for the capacity, eight for a
    // pointer.
    std::memcpy(at, &value, sizeof value);
  }

  std::vector<unsigned char> ui_;
  std::vector<unsigned char> entries_;
  unsigned char sentinel_[kEntrySize] = {};
};

// The lock and the hash, recording how they are used.
struct GameSide {
  // depth is the number of locks held now, and locks is the number taken in all. A depth of 0
  // after a lookup means that every lock was released.
  static inline int depth = 0;
  static inline int locks = 0;
  static inline void* lockSeen = nullptr;
  static inline std::uint64_t hashedValue = 0;
  // Starts at something other than the expected seed of 0, so an unset value cannot pass for it.
  static inline std::uint32_t hashSeed = 0xFFFFFFFF;
  static inline std::uint32_t hashAnswer = 0;

  static void LW_GAMECALL Lock(void* lock) {
    ++depth;
    ++locks;
    lockSeen = lock;
  }
  static void LW_GAMECALL Unlock(void* lock) {
    EXPECT_EQ(lock, lockSeen);
    --depth;
  }
  static void LW_GAMECALL Crc(std::uint32_t* hash, std::uint64_t value, std::uint32_t seed) {
    EXPECT_EQ(depth, 1) << "the table is hashed under the lock";
    hashedValue = value;
    hashSeed = seed;
    *hash = hashAnswer;
  }
};

class MenuLookup : public testing::Test {
 protected:
  MenuLookup()
      : lock_(lw::ep::SimpleLock::LockThis, &GameSide::Lock),
        unlock_(lw::ep::SimpleLock::ReleaseThis, &GameSide::Unlock),
        crc_(lw::ep::CalculateCRC32_64, &GameSide::Crc),
        lockObject_(lw::ep::globalMenuTableLock, &lockStorage_) {
    // These statics outlive the fixture, so what an earlier test left behind must be cleared.
    GameSide::depth = 0;
    GameSide::locks = 0;
    GameSide::lockSeen = nullptr;
    GameSide::hashAnswer = 0;
    // The name is matched by the address of its entry, not by its text, so any distinct address
    // will do.
    name_.entry = &nameEntry_;
  }

  void* Lookup(FakeUi& ui) { return lw::widget::GetMenu(ui.Ui(), &name_); }

  int lockStorage_ = 0;
  int nameEntry_ = 0;  // the pooled-string entry the name points at
  int otherEntry_ = 0;
  int instance_ = 0;
  lw::widget::BSFixedString name_;

 private:
  SlotOverride lock_, unlock_, crc_, lockObject_;
};

TEST_F(MenuLookup, NullNameAnswersNullWithoutTheLock) {
  FakeUi ui(8);
  EXPECT_EQ(lw::widget::GetMenu(ui.Ui(), nullptr), nullptr);
  EXPECT_EQ(GameSide::locks, 0);
}

TEST_F(MenuLookup, FindsTheNameAlongItsChain) {
  struct Case {
    const char* name;
    std::uint32_t hash;
    bool inHome;   // the name is the home entry's key, else the chain's second entry
    bool open;     // the entry holds an instance
    bool present;  // the name is in the chain at all
    bool expectFound;
  };
  // All rows use home entry 3. In the last one the hash 0xABCDEF03 is masked with 8 - 1 = 7, which
  // also gives 3.
  const Case cases[] = {
      {"open, in its home entry", 3, true, true, true, true},
      {"open, second in the chain", 3, false, true, true, true},
      {"registered but closed", 3, true, false, true, false},
      {"not in the chain", 3, false, true, false, false},
      {"hash beyond the capacity is masked", 0xABCDEF03, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeUi ui(8);
    GameSide::locks = 0;
    GameSide::hashAnswer = c.hash;
    unsigned char* home = ui.Entry(3);
    // Entry 6 is not the home of this hash, so it can be reached only through the link from entry
    // 3.
    unsigned char* second = ui.Entry(6);
    void* instance = c.open ? &instance_ : nullptr;
    const void* secondKey = c.present ? static_cast<const void*>(&nameEntry_) : &otherEntry_;
    if (c.inHome) {
      ui.SetEntry(home, &nameEntry_, instance, ui.Sentinel());
    } else {
      // The home entry of the other key holds an instance of its own, so a lookup that ignored the
      // key would return the wrong pointer and fail.
      ui.SetEntry(home, &otherEntry_, &otherEntry_, second);
      ui.SetEntry(second, secondKey, instance, ui.Sentinel());
    }

    void* found = Lookup(ui);

    EXPECT_EQ(found, c.expectFound ? &instance_ : nullptr);
    EXPECT_EQ(GameSide::hashedValue, reinterpret_cast<std::uintptr_t>(&nameEntry_));
    EXPECT_EQ(GameSide::hashSeed, 0u);
    EXPECT_EQ(GameSide::locks, 1);
    EXPECT_EQ(GameSide::lockSeen, &lockStorage_);
    EXPECT_EQ(GameSide::depth, 0);
  }
}

TEST_F(MenuLookup, EmptyHomeSlotAnswersNullWithoutLookingAtItsKey) {
  FakeUi ui(8);
  GameSide::hashAnswer = 5;
  // The key matches, but a null next link marks the slot as empty.
  ui.SetEntry(ui.Entry(5), &nameEntry_, &instance_, nullptr);
  EXPECT_EQ(Lookup(ui), nullptr);
  EXPECT_EQ(GameSide::locks, 1);
  EXPECT_EQ(GameSide::depth, 0);
}

TEST_F(MenuLookup, TableWithoutEntriesAnswersNullAndReleasesTheLock) {
  FakeUi empty(8);
  empty.DropEntryArray();
  EXPECT_EQ(Lookup(empty), nullptr);
  // With no capacity the mask would be 0 - 1, all bits set, so the lookup has to stop before it
  // computes an index.
  FakeUi noCapacity(0);
  EXPECT_EQ(Lookup(noCapacity), nullptr);
  // Each of the two lookups takes the lock once and must let it go on its early way out.
  EXPECT_EQ(GameSide::locks, 2);
  EXPECT_EQ(GameSide::depth, 0);
}

TEST_F(MenuLookup, ChainThatNeverReachesTheSentinelEnds) {
  FakeUi ui(4);
  GameSide::hashAnswer = 1;
  // Damaged: two entries pointing at each other.
  ui.SetEntry(ui.Entry(1), &otherEntry_, nullptr, ui.Entry(2));
  // Neither key matches and the sentinel is never met, so the walk has to limit its own steps.
  // Without a limit the test would hang with the lock held.
  ui.SetEntry(ui.Entry(2), &otherEntry_, nullptr, ui.Entry(1));
  EXPECT_EQ(Lookup(ui), nullptr);
  EXPECT_EQ(GameSide::depth, 0);
}

TEST_F(MenuLookup, HudMovieRootComesFromTheMenusMovieView) {
  FakeUi ui(8);
  GameSide::hashAnswer = 2;
  // Each buffer is just long enough for the pointer it holds: 0x40 + 8 and 0x18 + 8 bytes. The
  // root is reached from the menu through the view.
  unsigned char menu[0x48] = {};
  unsigned char view[0x20] = {};
  int root = 0;
  void* viewPointer = view;
  void* rootPointer = &root;
  std::memcpy(menu + 0x40, &viewPointer, sizeof viewPointer);
  std::memcpy(view + 0x18, &rootPointer, sizeof rootPointer);
  ui.SetEntry(ui.Entry(2), &nameEntry_, menu, ui.Sentinel());

  void* uiPointer = nullptr;
  // The slot holds the address of the variable, so later changes to uiPointer are seen without
  // another override.
  SlotOverride g_ui(lw::ep::g_ui, &uiPointer);
  EXPECT_EQ(lw::widget::GetHUDMovieRoot(name_), nullptr) << "no UI object yet";
  EXPECT_EQ(GameSide::locks, 0);

  uiPointer = ui.Ui();
  EXPECT_EQ(static_cast<void*>(lw::widget::GetHUDMovieRoot(name_)), &root);

  // A menu whose movie is not there yet.
  viewPointer = nullptr;
  // The menu holds a copy of the pointer, so the null has to be written into it again. The lookup
  // must then stop before reading at offset 0x18 of the view.
  std::memcpy(menu + 0x40, &viewPointer, sizeof viewPointer);
  EXPECT_EQ(lw::widget::GetHUDMovieRoot(name_), nullptr);
  EXPECT_EQ(GameSide::depth, 0);
}

}  // namespace

// Self-check cases of the game services behind the UI: pooled strings, the
// heap, locks, the CRC and the power-armor query.
#include <atomic>
#include <cstring>
#include <thread>

#include "engine/crc32.h"
#include "engine/game_globals.h"
#include "engine/game_heap.h"
#include "engine/game_locks.h"
#include "engine/player.h"
#include "engine/string_pool.h"
#include "self_check/self_check.h"

namespace sim {

// Drives the fakes of the game's string, heap, lock, CRC and power-armor functions and compares
// the outcome with the bookkeeping behind Strings(), Heap(), Locks() and ThePlayer(). FakeAs
// fetches a callable by name, typed after the matching fake, so the calls take the same route as
// the plugin's. Misuse goes to ExpectFault as a lambda, with a piece of the message the fault must
// carry. Within a case the steps build on each other: an expectation about what is held counts
// what the earlier lines took and gave back.
void CheckStrings(Check& check) {
  auto make = FakeAs<decltype(&FakeBSFixedStringCtor)>("BSFixedString::ctor");
  auto release = FakeAs<decltype(&FakeBSFixedStringRelease)>("BSFixedString::Release");
  void* a = nullptr;
  void* b = nullptr;
  void* c = nullptr;
  // Starts as a junk non-null pointer, so the null check below proves that the constructor wrote
  // to it. From nullptr, a constructor that ignored the empty text would pass as well.
  void* empty = reinterpret_cast<void*>(1);
  check.Expect(make(&a, "HUDMenu") == &a, "ctor answers the string it filled");
  make(&b, "HUDMenu");
  make(&c, "hudmenu");
  make(&empty, "");
  check.Expect(a && a == b, "equal texts share one entry");
  check.Expect(c && c != a, "texts that differ in case are different strings");
  check.Expect(empty == nullptr, "the empty text has no entry");
  // "HUDMenu" is listed twice because a and b each hold a reference, although they share one
  // entry; the empty string adds nothing.
  check.Expect(
      Strings().PluginHeld() == std::vector<std::string>({"HUDMenu", "HUDMenu", "hudmenu"}),
      "every reference the plugin made is counted");
  release(&b);
  check.Expect(b == nullptr && Strings().Known(a), "a release empties the string, the entry stays");
  release(&empty);  // releasing the empty string holds nothing to give back
  release(&c);
  // Release sets the variable it is given to null, so the address is copied first. A second
  // release(&a) would only release an empty string, which is allowed, and the double release would
  // go unseen.
  void* again = a;
  release(&a);
  check.ExpectFault("released twice", [&] { release(&again); });
  check.Expect(Strings().PluginHeld().empty(), "nothing is held after the releases");

  // A string a game table keeps is the game's from then on.
  void* kept = nullptr;
  make(&kept, "$val");
  // Adoption moves the reference out of the plugin's account without a release, which is why no
  // release(&kept) follows.
  Strings().GameAdopts(kept);
  check.Expect(Strings().PluginHeld().empty(), "an adopted string is not the plugin's");
}

void CheckHeap(Check& check) {
  auto allocate = FakeAs<decltype(&FakeHeapAllocate)>("Heap::Allocate");
  auto free = FakeAs<decltype(&FakeHeapFree)>("Heap::Free");
  void* heap = Globals().mainHeap;
  void* block = allocate(heap, 24, 0, false);
  check.Expect(block && reinterpret_cast<std::uintptr_t>(block) % 16 == 0,
               "a block, aligned to 16 bytes");
  check.Expect(Heap().PluginHeld().size() == 1, "the block is in the account");
  free(heap, block, false);
  check.Expect(Heap().LiveBlocks() == 0, "freed");

  // Memory the heap never handed out. The fill pattern shows at both ends whether the refused free
  // wrote to it.
  unsigned char stack[32];
  std::memset(stack, 0x5A, sizeof stack);
  check.ExpectFault("did not give out", [&] { free(heap, stack, false); });
  check.Expect(stack[0] == 0x5A && stack[31] == 0x5A, "a refused free leaves the memory alone");
  // An address already freed counts as not given out, so a double free raises the same fault as a
  // foreign pointer.
  check.ExpectFault("did not give out", [&] { free(heap, block, false); });

  void* wide = allocate(heap, 64, 64, true);
  check.Expect(wide && reinterpret_cast<std::uintptr_t>(wide) % 64 == 0, "aligned as asked");
  // No matching free with the flag set follows. The counts of one held block and zero live blocks
  // further down hold only if wide has left the account by then.
  check.ExpectFault("aligned flag clear", [&] { free(heap, wide, false); });
  check.ExpectFault("not on g_mainHeap", [&] { allocate(stack, 8, 0, false); });
  check.ExpectFault("not a power of two", [&] { allocate(heap, 8, 24, false); });

  // Texts the game hands out are the plugin's to free.
  void* text = Heap().AllocateForPlugin(6, "a description text");
  auto held = Heap().PluginHeld();
  check.Expect(held.size() == 1 && held[0].second.what == "a description text",
               "a text given to the plugin is in its account");
  free(heap, text, false);
  free(heap, nullptr, false);  // nothing to do, as the game's heap
  check.Expect(Heap().LiveBlocks() == 0, "all blocks freed");
}

void CheckLocks(Check& check) {
  auto lock = FakeAs<decltype(&FakeSimpleLockLockThis)>("SimpleLock::LockThis");
  auto unlock = FakeAs<decltype(&FakeSimpleLockReleaseThis)>("SimpleLock::ReleaseThis");
  void* table = Globals().menuTableLock;
  lock(table);
  lock(table);
  check.Expect(Locks().Depth(table) == 2, "a lock taken twice has depth 2");
  unlock(table);
  unlock(table);
  check.Expect(Locks().Depth(table) == 0, "and is free after two releases");
  check.ExpectFault("globalMenuTableLock, which is not held", [&] { unlock(table); });
  lock(table);
  // TakeHeld names the held locks and also clears them, so no unlock may follow here: at depth 0
  // it would be a fault.
  std::vector<std::string> held = Locks().TakeHeld();
  check.Expect(held == std::vector<std::string>({"globalMenuTableLock (depth 1)"}),
               "a lock left held is named");
  check.Expect(Locks().Depth(table) == 0, "and reported once");

  // Another game thread: it waits for the owner, and may not give back what it does not hold.
  lock(table);
  // The other thread copies this flag once it has the lock. waited can be a plain bool because
  // join orders its write before the read below.
  std::atomic<bool> ownerDone{false};
  bool waited = false;
  std::thread other([&] {
    lock(table);
    waited = ownerDone.load();
    unlock(table);
  });
  // Must come before the unlock. The other way round, the thread could get the lock while the flag
  // is still false, and the check would fail now and then.
  ownerDone = true;
  unlock(table);
  other.join();
  check.Expect(waited, "another thread waits until the owner gives the lock back");
  check.Expect(Locks().Depth(table) == 0, "and gives it back itself");
  lock(table);
  // The stranger is joined inside the lambda, so its release is over before ExpectFault can judge
  // the outcome.
  check.ExpectFault("globalMenuTableLock by a thread that does not hold it", [&] {
    std::thread stranger([&] { unlock(table); });
    stranger.join();
  });
  check.Expect(Locks().Depth(table) == 1 && Locks().HeldByThisThread(table),
               "a stranger's release leaves the lock with its owner");
  unlock(table);
}

void CheckCrc(Check& check) {
  auto crc = FakeAs<decltype(&FakeCalculateCRC32_64)>("CalculateCRC32_64");
  // Bit by bit, as the polynomial defines it.
  auto reference = [](std::uint64_t value, std::uint32_t seed) {
    std::uint32_t c = seed;
    for (int i = 0; i < 64; ++i) {
      std::uint32_t bit = static_cast<std::uint32_t>(value >> i) & 1;
      // The register shifts right, and the polynomial is folded in when its low bit and the input
      // bit differ. For value 1 and seed 0 the first step gives 0xEDB88320, and the other 63 steps
      // take zero bits. Nothing is inverted at either end, so 0 with seed 0 stays 0.
      c = ((c ^ bit) & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return c;
  };
  // Single bits at both ends, all ones and two seeds other than 0 make a wrong bit order or an
  // ignored seed show up.
  const struct {
    std::uint64_t value;
    std::uint32_t seed;
  } cases[] = {{0, 0},
               {1, 0},
               {0x140001234ull, 0},
               {0xFFFFFFFFFFFFFFFFull, 0},
               {0x00007FF6A1B2C3D0ull, 0x12345678},
               {0x8000000000000000ull, 0xFFFFFFFF}};
  for (const auto& c : cases) {
    std::uint32_t out = 0;
    crc(&out, c.value, c.seed);
    check.Expect(out == reference(c.value, c.seed), "CRC of " + std::to_string(c.value));
  }
  // With the usual start and final inversion it is the common CRC-32 of the
  // 8 bytes: "12345678" gives 0x9AE0DAAF.
  check.Expect((Crc32Of64(0x3837363534333231ull, 0xFFFFFFFFu) ^ 0xFFFFFFFFu) == 0x9AE0DAAFu,
               "the common CRC-32 check value");
}

void CheckPlayer(Check& check) {
  auto inPowerArmor =
      FakeAs<decltype(&FakeIsInPowerArmorMode)>("PlayerCharacter::IsInPowerArmorMode");
  void* player = *Globals().player;
  check.Expect(player == ThePlayer().Object(), "g_player points at the player");
  check.Expect(!inPowerArmor(player), "out of power armor at the start");
  ThePlayer().inPowerArmor = true;
  check.Expect(inPowerArmor(player), "in power armor");
  unsigned char stranger[16] = {};
  check.ExpectFault("not the player", [&] { inPowerArmor(stranger); });
  ThePlayer().exists = false;
  PublishPlayer();
  // Read through the global again, since the copy in player still holds the old address. Unlike
  // inPowerArmor, which took effect at once, this change is followed by PublishPlayer before it is
  // checked.
  check.Expect(*Globals().player == nullptr, "without a player g_player is null");
}

}  // namespace sim

// Self-check case of the checks after an event: what the plugin keeps is
// reported once, and giving it back late is no second fault.
#include "engine/game_globals.h"
#include "engine/game_heap.h"
#include "engine/game_locks.h"
#include "engine/string_pool.h"
#include "game_process/after_event.h"
#include "scaleform/movie.h"
#include "self_check/self_check.h"

namespace sim {

// Holds one of each accounted thing, lets the after-event check find them, then gives them back
// and expects silence.
void CheckAfterEventAccounts(Check& check) {
  auto make = FakeAs<decltype(&FakeBSFixedStringCtor)>("BSFixedString::ctor");
  auto release = FakeAs<decltype(&FakeBSFixedStringRelease)>("BSFixedString::Release");
  auto allocate = FakeAs<decltype(&FakeHeapAllocate)>("Heap::Allocate");
  auto free = FakeAs<decltype(&FakeHeapFree)>("Heap::Free");
  auto lock = FakeAs<decltype(&FakeSimpleLockLockThis)>("SimpleLock::LockThis");
  Movie& hud = CaseMovie(HudOptions());
  Client client(hud);
  void* heap = Globals().mainHeap;

  GFxValueRecord kept{};
  client.CreateObject(&kept);
  void* leaked = nullptr;
  void* hudName = nullptr;
  make(&leaked, "QCTakeItem");
  // This string stays held past the other late releases and is given back on its own near the end.
  make(&hudName, "HUDMenu");
  void* block = allocate(heap, 16, 0, false);
  // The case never unlocks this; the after-event check itself has to bring the depth back to 0.
  lock(Globals().menuTableLock);

  auto afterEvent = [&] { CheckAfterEvent(check.Context()); };
  // The order is part of the expectation: values, locks, heap blocks, then strings, with one fault
  // for each.
  check.ExpectFaults(
      {"managed values still held by the plugin after the event: an Object from CreateObject in "
       "HUDMenu",
       "game locks still held after the event: globalMenuTableLock (depth 1)",
       "game heap blocks the plugin did not free: 16 bytes from Heap::Allocate",
       "game strings the plugin made and did not release: QCTakeItem"},
      afterEvent);
  // Nothing was given back since the first check, so silence here shows that a leftover is
  // reported once and not after every event.
  check.ExpectFaults({}, afterEvent);
  check.Expect(Locks().Depth(Globals().menuTableLock) == 0, "a lock left held is reset");

  // Given back late: welcome, and not reported again.
  check.ExpectFaults({}, [&] {
    Client::Release(&kept);
    release(&leaked);
    free(heap, block, false);
  });
  // The block was already reported as a leftover, yet the heap must still accept its free and
  // count it out.
  check.Expect(Heap().LiveBlocks() == 0, "the late free returned the block");
  release(&hudName);
  // Releasing the last string late must not bring a new fault either.
  check.ExpectFaults({}, afterEvent);
  check.Expect(Strings().PluginHeld().empty(), "no string is held any more");
}

}  // namespace sim

/*
 * Connects the simulator's UI functions to the game's names and table slots. One list pairs
 * virtual table slots with functions; it is returned for filling a table directly, and
 * RegisterUiFunctions walks it after the functions that are registered by entry-point name.
 */
#include "scaleform/fake_table.h"

#include "engine/crc32.h"
#include "engine/game_heap.h"
#include "engine/game_locks.h"
#include "engine/player.h"
#include "engine/string_pool.h"
#include "game/game_functions.h"
#include "game/virtual_tables.h"
#include "scaleform/gfx_fakes.h"

namespace sim {
namespace {

// Erases the signature so that functions of different types fit one list. Nothing checks
// afterwards that a function suits its slot, so a wrong pairing would compile.
template <class F>
const void* Address(F* function) {
  return reinterpret_cast<const void*>(function);
}

}  // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<SlotFake>& MovieRootSlotFakes() {
  static const std::vector<SlotFake> fakes = {
      {kSlotCreateString, Address(&FakeRootCreateString)},
      {kSlotCreateObject, Address(&FakeRootCreateObject)},
      {kSlotCreateArray, Address(&FakeRootCreateArray)},
      {kSlotCreateFunction, Address(&FakeRootCreateFunction)},
      {kSlotGetVariable, Address(&FakeRootGetVariable)},
      {kSlotInvoke, Address(&FakeRootInvoke)},
  };
  return fakes;
}

// GFx object interface, pooled strings, heap, locks, CRC, power armor.
void RegisterUiFunctions() {
  SIM_GAME_FUNCTION("GFxValue::ObjectInterface::SetMember", &FakeObjectSetMember);
  SIM_GAME_FUNCTION("GFxValue::ObjectInterface::HasMember", &FakeObjectHasMember);
  SIM_GAME_FUNCTION("GFxValue::ObjectInterface::GetMember", &FakeObjectGetMember);
  SIM_GAME_FUNCTION("GFxValue::ObjectInterface::Invoke", &FakeObjectInvoke);
  SIM_GAME_FUNCTION("GFxValue::ObjectInterface::PushBack", &FakeObjectPushBack);
  SIM_GAME_FUNCTION("GFxValue::ObjectInterface::ReleaseManaged_Internal",
                    &FakeObjectReleaseManaged);
  SIM_GAME_FUNCTION("BSFixedString::ctor", &FakeBSFixedStringCtor);
  SIM_GAME_FUNCTION("BSFixedString::Release", &FakeBSFixedStringRelease);
  SIM_GAME_FUNCTION("Heap::Allocate", &FakeHeapAllocate);
  SIM_GAME_FUNCTION("Heap::Free", &FakeHeapFree);
  SIM_GAME_FUNCTION("SimpleLock::LockThis", &FakeSimpleLockLockThis);
  SIM_GAME_FUNCTION("SimpleLock::ReleaseThis", &FakeSimpleLockReleaseThis);
  SIM_GAME_FUNCTION("CalculateCRC32_64", &FakeCalculateCRC32_64);
  SIM_GAME_FUNCTION("PlayerCharacter::IsInPowerArmorMode", &FakeIsInPowerArmorMode);
  // The image's table routes each slot to what is registered under its name.
  const GameClass& root = *FindGameClass("GFxMovieRoot");
  // The name comes from the slot number, so an entry added to the list above is registered here
  // without further code.
  for (const SlotFake& fake : MovieRootSlotFakes())
    RegisterGameFunction(SlotFunctionName(root, fake.slot).c_str(), fake.function);
}

}  // namespace sim

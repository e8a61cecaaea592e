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

template <class F>
const void* Address(F* function) {
  return reinterpret_cast<const void*>(function);
}

}  // namespace

const std::vector<NamedFake>& UiSideFakes() {
  static const std::vector<NamedFake> fakes = {
      {"GFxValue::ObjectInterface::SetMember", Address(&FakeObjectSetMember)},
      {"GFxValue::ObjectInterface::HasMember", Address(&FakeObjectHasMember)},
      {"GFxValue::ObjectInterface::GetMember", Address(&FakeObjectGetMember)},
      {"GFxValue::ObjectInterface::Invoke", Address(&FakeObjectInvoke)},
      {"GFxValue::ObjectInterface::PushBack", Address(&FakeObjectPushBack)},
      {"GFxValue::ObjectInterface::ReleaseManaged_Internal", Address(&FakeObjectReleaseManaged)},
      {"BSFixedString::ctor", Address(&FakeBSFixedStringCtor)},
      {"BSFixedString::Release", Address(&FakeBSFixedStringRelease)},
      {"Heap::Allocate", Address(&FakeHeapAllocate)},
      {"Heap::Free", Address(&FakeHeapFree)},
      {"SimpleLock::LockThis", Address(&FakeSimpleLockLockThis)},
      {"SimpleLock::ReleaseThis", Address(&FakeSimpleLockReleaseThis)},
      {"CalculateCRC32_64", Address(&FakeCalculateCRC32_64)},
      {"PlayerCharacter::IsInPowerArmorMode", Address(&FakeIsInPowerArmorMode)},
  };
  return fakes;
}

const std::vector<SlotFake>& MovieRootSlotFakes() {
  static const std::vector<SlotFake> fakes = {
      {kSlotCreateString, "GFxMovieRoot::CreateString", Address(&FakeRootCreateString)},
      {kSlotCreateObject, "GFxMovieRoot::CreateObject", Address(&FakeRootCreateObject)},
      {kSlotCreateArray, "GFxMovieRoot::CreateArray", Address(&FakeRootCreateArray)},
      {kSlotCreateFunction, "GFxMovieRoot::CreateFunction", Address(&FakeRootCreateFunction)},
      {kSlotGetVariable, "GFxMovieRoot::GetVariable", Address(&FakeRootGetVariable)},
      {kSlotInvoke, "GFxMovieRoot::Invoke", Address(&FakeRootInvoke)},
  };
  return fakes;
}

namespace {

// The game image routes its thunks and table entries to what is registered
// under the entry point's name, or the table slot's name.
}  // namespace

void RegisterUiFunctions() {
  for (const NamedFake& fake : UiSideFakes()) RegisterGameFunction(fake.name, fake.function);
  const GameClass* root = FindGameClass("GFxMovieRoot");
  for (const SlotFake& fake : MovieRootSlotFakes()) {
    std::string name = root ? SlotFunctionName(*root, fake.slot) : fake.name;
    RegisterGameFunction(name.c_str(), fake.function);
  }
}

}  // namespace sim

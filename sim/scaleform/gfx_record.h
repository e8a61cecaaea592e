#pragma once
// Scaleform records as the game lays them out: the 32-byte value, the native
// function handler and its call record, the movie view and root fields the
// plugin reads. The simulator's own view, from the documented offsets.
#include <cstddef>
#include <cstdint>

#include "engine/ms_abi.h"

namespace sim {

struct GFxValueRecord {
  void* objectInterface;  // the movie's object interface; null for plain values
  std::uint32_t type;     // kind in kKindMask, kManagedFlag
  std::uint32_t padding;
  std::uint64_t data;
  std::uint64_t fourth;
};
static_assert(sizeof(GFxValueRecord) == 32);
static_assert(offsetof(GFxValueRecord, objectInterface) == 0);
static_assert(offsetof(GFxValueRecord, type) == 8);
static_assert(offsetof(GFxValueRecord, data) == 16);
static_assert(offsetof(GFxValueRecord, fourth) == 24);

constexpr std::uint32_t kKindMask = 0x8F;
constexpr std::uint32_t kManagedFlag = 0x40;

enum class Kind : std::uint8_t {
  kUndefined = 0,
  kNull = 1,
  kBool = 2,
  kInt = 3,
  kUInt = 4,
  kNumber = 5,
  kString = 6,
  kObject = 8,  // plain objects, class instances and functions
  kArray = 9,
  kDisplayObject = 10,
};

// A native function handler: MSVC table {0: deleting destructor, 1: Invoke},
// then a 32-bit reference count.
struct FunctionHandlerRecord {
  const void* const* vtable;
  std::uint32_t refCount;
};
static_assert(offsetof(FunctionHandlerRecord, refCount) == 8);

using HandlerInvoke = void(SIM_GAMECALL*)(void* handler, void* args);
constexpr std::size_t kHandlerInvokeSlot = 1;

// What the movie passes to a native function.
struct FunctionArgsRecord {
  GFxValueRecord* result;
  void* movieView;
  GFxValueRecord* thisValue;
  GFxValueRecord* argsWithThis;  // the `this` value, then the arguments
  GFxValueRecord* args;
  std::uint32_t argCount;
  std::uint32_t padding;
  void* userData;
};
static_assert(offsetof(FunctionArgsRecord, result) == 0x00);
static_assert(offsetof(FunctionArgsRecord, movieView) == 0x08);
static_assert(offsetof(FunctionArgsRecord, args) == 0x20);
static_assert(offsetof(FunctionArgsRecord, argCount) == 0x28);

constexpr std::size_t kViewRootOffset = 0x18;  // GFxMovieView -> GFxMovieRoot
constexpr std::size_t kMenuViewOffset = 0x40;  // menu instance -> GFxMovieView

// GFxMovieRoot virtual slots that the simulator plays.
constexpr std::size_t kSlotCreateString = 44;
constexpr std::size_t kSlotCreateObject = 46;
constexpr std::size_t kSlotCreateArray = 47;
constexpr std::size_t kSlotCreateFunction = 48;
constexpr std::size_t kSlotGetVariable = 50;
constexpr std::size_t kSlotInvoke = 57;
constexpr std::size_t kMovieRootTableSize = 64;

}  // namespace sim

#pragma once
// Objects the game calls into carry virtual tables laid out as MSVC lays them
// out: slot 0 the scalar deleting destructor (taking a flags argument), then
// the operations in order. GCC's own tables differ (two destructor slots), so
// such objects hold an explicit table pointer instead of C++ virtuals.
#include <cstddef>

#include "game/abi.h"

namespace lw::game {

using VirtualFunction = const void*;

// The first word of every such object.
struct MsvcObject {
  const VirtualFunction* vtable;
};
static_assert(offsetof(MsvcObject, vtable) == 0);

// Scalar deleting destructor as the game calls it: flags bit 0 asks for the
// memory to be freed as well.
template <class T>
using DeletingDestructor = void*(LW_GAMECALL*)(T* self, unsigned int flags);

}  // namespace lw::game

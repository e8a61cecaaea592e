#pragma once
// Virtual operations of game objects, called by slot number. The table
// pointer is the object's first word; slots are 8-byte entries from 0.
#include <cstddef>
#include <cstdint>

#include "game/abi.h"

namespace lw::game {

inline std::uintptr_t VirtualEntry(const void* object, std::size_t slot) {
  auto table = *static_cast<const std::uintptr_t* const*>(object);
  return table[slot];
}

template <class R, class... Args>
R VCall(void* object, std::size_t slot, Args... args) {
  using Fn = R(LW_GAMECALL*)(void*, Args...);
  return reinterpret_cast<Fn>(VirtualEntry(object, slot))(object, args...);
}

// The same through the entry's own function type, for an entry whose
// function takes its object as a typed pointer: a call must go through the
// type the function has.
template <class Fn, class Object, class... Args>
auto VCallAs(Object* object, std::size_t slot, Args... args) {
  return reinterpret_cast<Fn>(VirtualEntry(object, slot))(object, args...);
}

}  // namespace lw::game

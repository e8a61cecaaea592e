#pragma once
// A value at an offset into one of the game's objects, read and written with
// memcpy: the blocks are raw memory in the game's layout, not C++ objects of
// the field's type, and a field need not be aligned for it.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace sim {

template <class T>
inline T Get(const void* at, std::size_t offset = 0) {
  T value;
  std::memcpy(&value, static_cast<const unsigned char*>(at) + offset, sizeof value);
  return value;
}

template <class T>
inline void Put(void* at, std::size_t offset, T value) {
  std::memcpy(static_cast<unsigned char*>(at) + offset, &value, sizeof value);
}

inline const void* GetPointer(const void* at, std::size_t offset) {
  return reinterpret_cast<const void*>(Get<std::uintptr_t>(at, offset));
}

inline void PutPointer(void* at, std::size_t offset, const void* pointer) {
  Put(at, offset, reinterpret_cast<std::uintptr_t>(pointer));
}

}  // namespace sim

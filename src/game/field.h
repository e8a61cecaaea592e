#pragma once
// Game memory by offset: each field of a game object is one descriptor naming
// its type and byte offset, so the offset is stated exactly once.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lw::game {

template <class T, std::size_t Offset>
struct Field {
  using Type = T;
  static constexpr std::size_t kOffset = Offset;

  static T Read(const void* object) {
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(object) + Offset, sizeof(T));
    return value;
  }
  static void Write(void* object, T value) {
    std::memcpy(static_cast<unsigned char*>(object) + Offset, &value, sizeof(T));
  }
  // Address of the field, for fields the game wants passed by address.
  static T* Ptr(void* object) {
    return reinterpret_cast<T*>(static_cast<unsigned char*>(object) + Offset);
  }
  static const T* Ptr(const void* object) {
    return reinterpret_cast<const T*>(static_cast<const unsigned char*>(object) + Offset);
  }
};

// Address of an embedded sub-object (a component passed by address).
template <std::size_t Offset>
struct Member {
  static constexpr std::size_t kOffset = Offset;
  static void* Ptr(void* object) { return static_cast<unsigned char*>(object) + Offset; }
};

}  // namespace lw::game

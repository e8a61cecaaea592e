#pragma once
// Entry-point slots: one process-wide, pointer-sized address per named game
// entry point, written once at load and read at each use.
#include <cstdint>

#include "game/abi.h"

namespace lw::game {

// Common part of every slot: the address and the name it is resolved under.
class SlotBase {
 public:
  constexpr explicit SlotBase(const char* name) : name_(name) {}
  const char* Name() const { return name_; }
  std::uintptr_t Address() const { return address_; }
  void Set(std::uintptr_t address) { address_ = address; }

 private:
  const char* name_;
  std::uintptr_t address_ = 0;
};

// A game function: calling the slot calls the game with its convention.
template <class Signature>
class FunctionSlot;

template <class R, class... Args>
class FunctionSlot<R(Args...)> : public SlotBase {
 public:
  using Pointer = R(LW_GAMECALL*)(Args...);
  using SlotBase::SlotBase;
  R operator()(Args... args) const { return reinterpret_cast<Pointer>(Address())(args...); }
  Pointer Get() const { return reinterpret_cast<Pointer>(Address()); }
};

// A game variable holding a pointer to a game object; read at each use.
template <class T>
class GlobalPointerSlot : public SlotBase {
 public:
  using SlotBase::SlotBase;
  T* Get() const { return *reinterpret_cast<T* const*>(Address()); }
};

// A game object that lives in the game's data (a heap, a lock).
template <class T>
class GlobalObjectSlot : public SlotBase {
 public:
  using SlotBase::SlotBase;
  T* Get() const { return reinterpret_cast<T*>(Address()); }
};

// A 32-bit float in the game's data; read at each use.
class FloatSlot : public SlotBase {
 public:
  using SlotBase::SlotBase;
  float Read() const { return *reinterpret_cast<const volatile float*>(Address()); }
};

}  // namespace lw::game

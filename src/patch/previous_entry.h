#pragma once
// The game functions the plugin's virtual-table entries replaced, kept for
// the handlers to call on. Written once, when the entry is swapped; read by
// the handlers on the game's threads.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "game/abi.h"

namespace lw::patch {

class PreviousEntry {
 public:
  constexpr PreviousEntry() noexcept = default;
  std::uintptr_t Address() const noexcept { return address_.load(std::memory_order_acquire); }
  void Set(std::uintptr_t address) noexcept { address_.store(address, std::memory_order_release); }

  // Calls it with the game's convention. Unsaved (only in the instant between
  // the swap and the save) it answers R{} instead of calling address 0.
  template <class R, class... Args>
  R Call(Args... args) const noexcept {
    using Fn = R(LW_GAMECALL*)(Args...);
    std::uintptr_t address = Address();
    if (address == 0) {
      if constexpr (std::is_void_v<R>) {
        return;
      } else {
        return R{};
      }
    }
    return reinterpret_cast<Fn>(address)(args...);
  }

 private:
  std::atomic<std::uintptr_t> address_{0};
};

// A member-function target: the function and the adjustment applied to the
// object before the call (0 for every entry the plugin replaces).
class PreviousMemberFunction {
 public:
  constexpr PreviousMemberFunction() noexcept = default;
  std::uintptr_t Address() const noexcept { return address_.load(std::memory_order_acquire); }
  std::ptrdiff_t Adjustment() const noexcept { return adjustment_.load(std::memory_order_acquire); }
  void Set(std::uintptr_t address, std::ptrdiff_t adjustment) noexcept {
    adjustment_.store(adjustment, std::memory_order_release);
    address_.store(address, std::memory_order_release);
  }

  template <class R, class... Args>
  R Call(void* object, Args... args) const noexcept {
    using Fn = R(LW_GAMECALL*)(void*, Args...);
    std::uintptr_t address = Address();
    if (address == 0) {
      if constexpr (std::is_void_v<R>) {
        return;
      } else {
        return R{};
      }
    }
    // Integer arithmetic: the adjusted object may lie outside what C++ sees.
    auto adjusted = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(object) +
                                            static_cast<std::uintptr_t>(Adjustment()));
    return reinterpret_cast<Fn>(address)(adjusted, args...);
  }

 private:
  std::atomic<std::uintptr_t> address_{0};
  std::atomic<std::ptrdiff_t> adjustment_{0};
};

}  // namespace lw::patch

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

  // Calls it with the game's convention.
  template <class R, class... Args>
  R Call(Args... args) const noexcept {
    return CallAt<R>(Address(), args...);
  }

  // Calls the function at an address already read. Unsaved (only in the
  // instant between the swap and the save) it answers R{} instead of calling
  // address 0.
  template <class R, class... Args>
  static R CallAt(std::uintptr_t address, Args... args) noexcept {
    using Fn = R(LW_GAMECALL*)(Args...);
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
  std::uintptr_t Address() const noexcept { return function_.Address(); }
  std::ptrdiff_t Adjustment() const noexcept { return adjustment_.load(std::memory_order_acquire); }
  // The address goes last: a handler that sees it sees its adjustment too.
  void Set(std::uintptr_t address, std::ptrdiff_t adjustment) noexcept {
    adjustment_.store(adjustment, std::memory_order_release);
    function_.Set(address);
  }

  template <class R, class... Args>
  R Call(void* object, Args... args) const noexcept {
    // Read before the adjustment, for the same reason.
    std::uintptr_t address = Address();
    // Integer arithmetic: the adjusted object may lie outside what C++ sees.
    auto adjusted = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(object) +
                                            static_cast<std::uintptr_t>(Adjustment()));
    return PreviousEntry::CallAt<R>(address, adjusted, args...);
  }

 private:
  PreviousEntry function_;
  std::atomic<std::ptrdiff_t> adjustment_{0};
};

}  // namespace lw::patch

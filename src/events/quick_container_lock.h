#pragma once
// The quick-container lock: serialises reading the quick container's
// selection (the selection hook) against taking items from it (the quick-use
// hooks). It is the game's lock type, taken and released only through the
// game's lock functions, so the game's rules for repeated locking hold.
#include <cstdint>

namespace lw::events {

// The lock record itself, zero at start.
void* QuickContainerLock() noexcept;

void LockQuickContainer() noexcept;
void ReleaseQuickContainer() noexcept;

}  // namespace lw::events

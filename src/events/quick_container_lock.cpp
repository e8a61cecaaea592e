#include "events/quick_container_lock.h"

#include "address/entry_points.h"

namespace lw::events {

namespace {
// Eight bytes in the game's lock layout; aligned as the game aligns its locks.
alignas(8) constinit std::uint64_t g_quickContainerLock = 0;
}  // namespace

void* QuickContainerLock() noexcept { return &g_quickContainerLock; }

void LockQuickContainer() noexcept { ep::SimpleLock::LockThis(QuickContainerLock()); }

void ReleaseQuickContainer() noexcept { ep::SimpleLock::ReleaseThis(QuickContainerLock()); }

}  // namespace lw::events

#include "events/crosshair_hooks.h"

#include "address/entry_points.h"

namespace lw::events {

void LW_GAMECALL CrosshairRefEnterHook(void* rollover, void* target) noexcept {
  // The game's rollover is refreshed first, whatever follows.
  ep::HUDRollover::UpdateElements(rollover, target);
}

std::uint64_t LW_GAMECALL CrosshairRefLeaveHook(void* rollover) noexcept {
  return ep::HUDRollover::ClearElements(rollover);
}

}  // namespace lw::events

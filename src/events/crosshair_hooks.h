#pragma once
// The two redirected calls of the game's HUD rollover update.
#include <cstdint>

#include "game/abi.h"

namespace lw::events {

// In place of the call of HUDRollover::UpdateElements(rollover, target).
void LW_GAMECALL CrosshairRefEnterHook(void* rollover, void* target) noexcept;

// In place of the call of HUDRollover::ClearElements(rollover); answers its result.
std::uint64_t LW_GAMECALL CrosshairRefLeaveHook(void* rollover) noexcept;

}  // namespace lw::events

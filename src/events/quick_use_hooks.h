#pragma once
// Slots 1 (should handle event) and 8 (button event) of the game's
// quick-container input handler class.
#include "game/abi.h"
#include "patch/previous_entry.h"

namespace lw::events {

extern patch::PreviousEntry g_quickUseShouldHandleEventPrevious;
extern patch::PreviousEntry g_quickUseOnButtonEventPrevious;

// True when the handler wants the event.
bool LW_GAMECALL QuickUseShouldHandleEventHook(void* handler, void* event) noexcept;

void LW_GAMECALL QuickUseOnButtonEventHook(void* handler, void* event) noexcept;

}  // namespace lw::events

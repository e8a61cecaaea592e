#pragma once
// Slots 1 (should handle event) and 8 (button event) of the game's
// quick-container input handler class. The first makes the handler accept a
// first press of the quick-use hotkey; the second uses the selected item
// instead of the game's button handling (a holotape plays, a book is read,
// the item is taken) and runs the game's "QCTakeItem" release under the
// quick-container lock. Reads the input event (0x08 device, 0x10, 0x30 key
// code, 0x38 value, 0x3C held time, slot 2 control name), the handler's bytes
// 0x100 and 0x281 and its lock at 0x108, the UI object's 0x1E0 and the HUD
// data model's quick-container fields. A lookup that fails uses nothing; the
// game's functions are called as the game would.
#include <cstdint>

#include "game/abi.h"
#include "patch/previous_entry.h"

namespace lw::events {

extern patch::PreviousEntry g_quickUseShouldHandleEventPrevious;
extern patch::PreviousEntry g_quickUseOnButtonEventPrevious;

// True when the handler wants the event.
bool LW_GAMECALL QuickUseShouldHandleEventHook(void* handler, void* event) noexcept;

void LW_GAMECALL QuickUseOnButtonEventHook(void* handler, void* event) noexcept;

}  // namespace lw::events

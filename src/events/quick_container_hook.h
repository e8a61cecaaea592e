#pragma once
// Slot 4 of the game's quick-container HUD element class. Before the game's
// own slot function runs, the widget hears about the selection: an item card
// of the selected stack (onQuickContainerEnter) or, with nothing selected, a
// leave call (onQuickContainerLeave). Reads the element's flags at 0x790,
// 0x7B8, 0x7C8 and 0x7D0 and the HUD data model's quick-container fields;
// anything missing or out of range sends nothing. The game's function is
// called last, once, on every path.
#include <cstdint>

#include "game/abi.h"
#include "patch/previous_entry.h"

namespace lw::events {

// The slot's game function, saved when the slot was replaced.
extern patch::PreviousMemberFunction g_quickContainerSelectionPrevious;

// Answers what the game's slot function answers for the element.
std::uint64_t LW_GAMECALL QuickContainerSelectionHook(void* element) noexcept;

}  // namespace lw::events

#pragma once
// Slot 4 of the game's quick-container HUD element class.
#include <cstdint>

#include "game/abi.h"
#include "patch/previous_entry.h"

namespace lw::events {

// The slot's game function, saved when the slot was replaced.
extern patch::PreviousMemberFunction g_quickContainerSelectionPrevious;

// Answers what the game's slot function answers for the element.
std::uint64_t LW_GAMECALL QuickContainerSelectionHook(void* element) noexcept;

}  // namespace lw::events

#pragma once
// Entry 48 (CreateFunction) of the game's movie-root class: every native
// function registered in any movie passes through here.
#include "game/abi.h"
#include "patch/previous_entry.h"
#include "settings/mcm_names.h"

namespace lw::settings {

extern patch::PreviousEntry g_createFunctionPrevious;

// Answers what the game's CreateFunction answers for the same arguments.
void* LW_GAMECALL CreateFunctionHook(void* movieRoot, void* outValue, void* handler,
                                     void* userData) noexcept;

}  // namespace lw::settings

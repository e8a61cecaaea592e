#pragma once
// The entries in the handler classes' tables: the modules' own code, played
// by the simulator (mcm_handlers.cpp).
#include "engine/ms_abi.h"

namespace sim {

// Slot 0: the scalar deleting destructor; the game never calls it here.
void* SIM_GAMECALL ModuleHandlerDestructor(void* handler, unsigned int flags) noexcept;
// Slot 1: GFxFunctionHandler::Invoke. Answers a word of its own for each
// call, so the caller can see that a hook in between handed it back.
void* SIM_GAMECALL ModuleHandlerInvoke(void* handler, void* args) noexcept;

}  // namespace sim

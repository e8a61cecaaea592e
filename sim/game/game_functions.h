#pragma once
// The simulator's implementations of the game's functions, by the game's
// name. The image builder points the game's code (function starts, call
// targets, virtual-table entries) at them; whatever has no implementation
// gets a fake that records an unexpected call.
//
// Each file of implementations has one Register...() function listing them:
//   SIM_GAME_FUNCTION("HUDRollover::UpdateElements", &UpdateElements);
// and RegisterAllGameFunctions() (game_functions.cpp) calls every such list,
// once, before the first lookup.
// Virtual-table entries are named "<Class>::<slot name>" where the class's
// table names the slot (see game/virtual_tables.cpp), else "<Class>[<slot>]".
#include <string>
#include <string_view>

#include "engine/ms_abi.h"

namespace sim {

// Adds an implementation under the game's name; two under one name is a
// mistake and throws.
void RegisterGameFunction(const char* name, const void* address);

#define SIM_GAME_FUNCTION(name, function) \
  ::sim::RegisterGameFunction(name, reinterpret_cast<const void*>(function))

// The implementation registered under the name, or null.
const void* FindGameFunction(std::string_view name);

// The implementation, or a fake that records {"check-failed": "unexpected
// call of <label>"} (the label defaults to the name) and answers 0. The same
// label gives the same fake.
const void* GameFunctionOrUnexpected(const std::string& name, const std::string& label = {});

// Records that the game ran a function: {"game": name}, after the plugin's
// output so far.
void RecordGameCall(const char* name);

}  // namespace sim

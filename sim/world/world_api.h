#pragma once
// The world for programs that run the simulated game in-process (the card
// benchmarks): the same description as the scenario's "world" event, and
// the addresses the game would hand the plugin. Build the game image (and
// start the UI side) first: the world writes the image's global variables.
//
//   sim::SetUpWorld(sim::Json::parse(R"({"forms": [...], "player": {...}})"));
//   void* form = sim::WorldFormAddress("junk1");
//   void* extra = sim::WorldExtraListAddress("junk1");   // its reference's list
//   ... BuildItemCard(root, &rows, &card, form, extra, 1) ...
//   sim::CheckWorldAfterEvent();  // collectors and instance data references
//   (heap texts are the game heap's: sim::Heap().PluginHeld() must be empty)
#include <cstdint>
#include <string>

#include "transcript/transcript.h"

namespace sim {

// A new world for the current game start, then the description added.
void SetUpWorld(const Json& description, int start = 0);
// More forms and references, or new player state, in the same world.
void AddToWorld(const Json& description);

// Null when the world has no such object.
void* WorldFormAddress(const std::string& formId);
void* WorldReferenceAddress(const std::string& referenceId);
void* WorldExtraListAddress(const std::string& referenceId);

// An extra data list for something that is not a reference of the world (an
// inventory stack), described like a reference's "extra"; `label` names it in
// reports, `baseFormId` (or empty) is the stack's form.
void* MakeWorldExtraList(const std::string& label, const Json& extra,
                         const std::string& baseFormId = {});

// Puts the reference under the crosshair (its handle, stale once destroyed).
void AimCrosshairAt(const std::string& referenceId);
void AimCrosshairAtHandle(std::uint32_t handle);
// The low 10 bits of the reference's count.
std::uint32_t WorldReferenceCount(const std::string& referenceId);

// Reports what the plugin left unbalanced since the last call (collector
// arrays, references on instance data) and settles it, so that one fault is
// reported once.
void CheckWorldAfterEvent();

}  // namespace sim

#pragma once
// Where the world meets the rest of the simulated game: the image's global
// variables that lead to the world's singletons, and the game heap that
// the texts handed to the plugin come from.
#include <cstddef>
#include <string>

namespace sim {

class World;

// Points g_viewCasterUpdateEventSource, g_favoritesManager and
// pSyringerAmmoKW at the world's objects (g_player is the engine's).
void LinkWorldGlobals(World& world);
// The view caster behind g_viewCasterUpdateEventSource, or none (null).
void SetViewCasterLinked(World& world, bool linked);
void SetGameFloat(const char* name, float value);

// A copy of the text in a block of the game heap, which the plugin must give
// back with Heap::Free; `what` names it in a leak report.
char* AllocateGameText(const std::string& text, const std::string& what);

}  // namespace sim

/*
 * Writes addresses and floats into the game's data by name, so that code reading those globals
 * finds the simulated world's objects.
 */
#include "world/game_links.h"

#include <cstring>

#include "engine/game_heap.h"
#include "image/image_layout.h"
#include "world/world.h"

namespace sim {
namespace {
void SetGamePointer(const char* name, const void* object) { *GameData<const void*>(name) = object; }
}  // namespace

void LinkWorldGlobals(World& world) {
  SetGamePointer("g_favoritesManager", world.FavoritesManager());
  SetGamePointer("pSyringerAmmoKW", world.Keyword("syringerAmmo")->block);
  SetViewCasterLinked(world, true);
}

void SetViewCasterLinked(World& world, bool linked) {
  // Unlinking writes null over the pointer; the world keeps its caster, so it can be linked again.
  SetGamePointer("g_viewCasterUpdateEventSource", linked ? world.ViewCaster() : nullptr);
}

void SetGameFloat(const char* name, float value) { *GameData<float>(name) = value; }

char* AllocateGameText(const std::string& text, const std::string& what) {
  // The extra byte holds the terminating zero, so an empty text still takes one byte.
  auto block = static_cast<char*>(Heap().AllocateForPlugin(text.size() + 1, what));
  std::memcpy(block, text.c_str(), text.size() + 1);
  return block;
}

}  // namespace sim

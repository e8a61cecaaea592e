#pragma once
// Where the game keeps what the UI side fakes fill in: the image's globals
// and the movie root's virtual table. The game image supplies them at every
// start; until it does, the simulator keeps them in its own memory, so the
// UI side works on its own.
#include <cstddef>

namespace sim {

struct GameGlobals {
  void** ui = nullptr;                    // g_ui: the UI object, or null
  void** player = nullptr;                // g_player: the player, or null
  void* mainHeap = nullptr;               // g_mainHeap: the heap object
  void* menuTableLock = nullptr;          // globalMenuTableLock
  void* const* movieRootTable = nullptr;  // GFxMovieRoot's virtual table
};

// What the fakes use this start.
const GameGlobals& Globals();

// A new game process: every account, movie, menu and the player start afresh,
// and the fakes use these addresses. Null members fall back to the
// simulator's own storage (for a movie root table: one that holds the fakes
// themselves). Call it before the plugin loads.
void StartGameWorld(const GameGlobals& globals);

// The addresses of the game image as last built; null where it has none
// (before the first start, or an image without that item).
GameGlobals GlobalsFromImage();

// Writes g_player as the player's state says.
void PublishPlayer();

}  // namespace sim

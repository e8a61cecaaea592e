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

// Every fake uses these from here on (the game world's start sets them).
void UseGlobals(const GameGlobals& globals);

// Writes g_player as the player's state says.
void PublishPlayer();

}  // namespace sim

#pragma once
// The game world of one game process, put together from every part: the
// globals from the image, and each part's state started afresh.
#include "engine/game_globals.h"

namespace sim {

// A new game process: every account, movie, menu and the player start afresh,
// and the fakes use these addresses. Null members fall back to the
// simulator's own storage (for a movie root table: one that holds the fakes
// themselves). Call it before the plugin loads.
void StartGameWorld(const GameGlobals& globals);

// The addresses of the game image as last built; null where it has none
// (before the first start, or an image without that item).
GameGlobals GlobalsFromImage();

}  // namespace sim

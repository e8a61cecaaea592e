/*
 * Holds the one set of globals in use and writes the player's address, or null, into its player
 * slot.
 */
#include "engine/game_globals.h"

#include "engine/player.h"

namespace sim {
namespace {

GameGlobals& Current() {
  static GameGlobals globals;
  return globals;
}

}  // namespace

const GameGlobals& Globals() { return Current(); }

void UseGlobals(const GameGlobals& globals) { Current() = globals; }

// Call again after the player or the globals change; the slot does not follow by itself.
void PublishPlayer() {
  Player& player = ThePlayer();
  if (void** global = Globals().player) *global = player.exists ? player.Object() : nullptr;
}

}  // namespace sim

/*
 * Keeps one player, made on first use, whose memory block stands for the game object.
 */
#include "engine/player.h"

#include "engine/report.h"

namespace sim {
namespace {
std::unique_ptr<Player> g_player;
}  // namespace

// The trailing () zeroes the 0x1000 / 8 = 512 words.
Player::Player() : memory_(new std::uint64_t[kSize / 8]()) {}

Player& ThePlayer() {
  if (!g_player) g_player = std::make_unique<Player>();
  return *g_player;
}

// The old block is freed, so addresses taken from Object() before this are stale.
void ResetPlayer() { g_player = std::make_unique<Player>(); }

bool SIM_GAMECALL FakeIsInPowerArmorMode(void* player) noexcept {
  Player& p = ThePlayer();
  if (!p.exists || !p.Is(player)) {
    ReportFault("PlayerCharacter::IsInPowerArmorMode on an object that is not the player");
    return false;
  }
  return p.inPowerArmor;
}

}  // namespace sim

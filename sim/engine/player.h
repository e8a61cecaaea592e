#pragma once
// The player object behind g_player: a block of game memory (later fakes read
// and write their fields in it) and the state the fakes answer from.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/ms_abi.h"

namespace sim {

class Player {
 public:
  static constexpr std::size_t kSize = 0x1000;

  Player();
  void* Object() { return memory_.get(); }
  bool Is(const void* object) const { return object == memory_.get(); }

  bool exists = true;
  bool inPowerArmor = false;

 private:
  std::unique_ptr<std::uint64_t[]> memory_;
};

Player& ThePlayer();
// A new process: a fresh player, present and out of power armor.
void ResetPlayer();

bool SIM_GAMECALL FakeIsInPowerArmorMode(void* player) noexcept;

}  // namespace sim

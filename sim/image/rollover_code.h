#pragma once
// The game's rollover update, as machine code: the function whose two calls
// the plugin redirects to its crosshair handlers.
//
//   uint32_t RolloverUpdate(HUDRollover* rollover, TESObjectREFR* target, bool update)
//
// calls HUDRollover::UpdateElements(rollover, target) when `update` is set,
// else HUDRollover::ClearElements(rollover); then, either way, the prompt
// refresh with (rollover + kRolloverPromptOffset, 0); and answers `update`,
// read back from the stack, so that a handler that broke the caller's
// non-volatile registers or its stack shows.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

inline constexpr std::uint32_t kRolloverPromptOffset = 0x1A0;

struct RolloverCode {
  std::vector<std::uint8_t> bytes;
  // Offsets of the three E8 instructions, whose rel32 the planter fills.
  std::size_t updateCall = 0;
  std::size_t clearCall = 0;
  std::size_t refreshCall = 0;
};

// With `breakUpdateSite`/`breakClearSite` the same function is encoded so that
// the hook site's signature no longer matches (a game version where it
// changed): a near jump instead of the short one, the other encoding of xor.
RolloverCode MakeRolloverCode(bool breakUpdateSite, bool breakClearSite);

}  // namespace sim

#pragma once
// The five places the plugin patches, found by signature, in install order.
#include <cstdint>

namespace lw::patch {

struct HookSite {
  const char* pattern;
  std::int32_t offset;
  std::int32_t displacementOffset;
  std::int32_t instructionLength;
};

// 1: the rollover update's call of HUDRollover::UpdateElements.
// 2: its call of HUDRollover::ClearElements.
// 3: the quick-container HUD element's virtual table (constructor's lea).
// 4: the quick-container input handler's virtual table.
// 5: the movie root's virtual table.
inline constexpr HookSite kHookSites[5] = {
    {"E8 ? ? ? ? EB 05 E8 ? ? ? ? 48 8D 9F ? ? ? ?", 0, 0, 0},
    {"E8 ? ? ? ? 48 8D 9F ? ? ? ? 33 D2 48 8B CB E8 ? ? ? ? 40 88 74 24 ?", 0, 0, 0},
    {"48 8D 05 ? ? ? ? 4C 8D 05 ? ? ? ? 48 89 06 48 8D 05 ? ? ? ? 48 8D 55 E0 48 8D 4E 08 48 89 "
     "46 50",
     0, 3, 7},
    {"48 8D 05 ? ? ? ? 48 8B D9 C6 41 08 01 48 89 01", 0, 3, 7},
    {"48 8D 05 ? ? ? ? 48 89 03 48 8D 05 ? ? ? ? 48 89 43 28 48 8D 05 ? ? ? ? 48 89 43 38", 0, 3,
     7},
};

}  // namespace lw::patch

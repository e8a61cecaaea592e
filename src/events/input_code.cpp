#include "events/input_code.h"

namespace lw::events {

namespace {
struct GamepadCode {
  std::uint32_t mask;
  std::uint32_t code;
};

// XInput's button bits, then two codes the game sends that are no mask.
constexpr GamepadCode kGamepadCodes[] = {
    {0x0001, 266}, {0x0002, 267}, {0x0004, 268}, {0x0008, 269}, {0x0010, 270}, {0x0020, 271},
    {0x0040, 272}, {0x0080, 273}, {0x0100, 274}, {0x0200, 275}, {0x1000, 276}, {0x2000, 277},
    {0x4000, 278}, {0x8000, 279}, {9, 280},      {10, 281},
};
}  // namespace

std::uint32_t MapInputCode(std::uint32_t deviceType, std::uint32_t keyCode) noexcept {
  if (deviceType == kDeviceMouse) return keyCode + 256;
  if (deviceType != kDeviceGamepad) return keyCode;
  for (const GamepadCode& entry : kGamepadCodes)
    if (entry.mask == keyCode) return entry.code;
  return kUnknownGamepadCode;
}

}  // namespace lw::events

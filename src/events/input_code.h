#pragma once
// One code space for keyboard, mouse and gamepad, the one the quick-use
// hotkey is stored in: keyboard codes as they are, mouse buttons from 256,
// gamepad buttons (XInput masks) from 266; 282 for an unknown gamepad code.
#include <cstdint>

namespace lw::events {

inline constexpr std::uint32_t kDeviceMouse = 1;
inline constexpr std::uint32_t kDeviceGamepad = 2;
inline constexpr std::uint32_t kUnknownGamepadCode = 282;

std::uint32_t MapInputCode(std::uint32_t deviceType, std::uint32_t keyCode) noexcept;

}  // namespace lw::events

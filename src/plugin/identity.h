#pragma once
#include <cstdint>

namespace lw::plugin {

inline constexpr const char* kPluginName = "Lanternwick";
inline constexpr std::uint32_t kPluginVersion = 0x01010000;
inline constexpr std::uint32_t kPluginInfoVersion = 1;
inline constexpr const char* kLogFolder = "\\My Games\\Fallout4\\F4SE\\";
inline constexpr const char* kLogFilePattern = "%s%s.log";

}  // namespace lw::plugin

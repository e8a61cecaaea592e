/*
 * Holds the name, packed version and log path pieces that startup gives to the loader and the log,
 * and stops the build when the version text and the four numbers disagree.
 */
#pragma once
#include <cstdint>
#include <string_view>

#include "plugin/version.h"

namespace lw::plugin {

inline constexpr const char* kPluginName = "Lanternwick";
// One byte per part of the version, as the loader and the log show it (01010000).
inline constexpr std::uint32_t kPluginVersion =
    (std::uint32_t{LW_VERSION_MAJOR} << 24) | (std::uint32_t{LW_VERSION_MINOR} << 16) |
    (std::uint32_t{LW_VERSION_PATCH} << 8) | std::uint32_t{LW_VERSION_BUILD};
inline constexpr std::uint32_t kPluginInfoVersion = 1;
// Begins with a backslash because Query appends it straight to the documents folder path.
inline constexpr const char* kLogFolder = "\\My Games\\Fallout4\\F4SE\\";
inline constexpr const char* kLogFilePattern = "%s%s.log";

namespace version_detail {
constexpr bool TextMatchesNumbers(std::string_view text) {
  const unsigned parts[] = {LW_VERSION_MAJOR, LW_VERSION_MINOR, LW_VERSION_PATCH, LW_VERSION_BUILD};
  std::size_t at = 0;
  for (unsigned i = 0; i < 4; ++i) {
    unsigned value = 0;
    std::size_t digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      value = value * 10 + static_cast<unsigned>(text[at++] - '0');
      ++digits;
    }
    // Each part needs at least one digit and must fit its byte in kPluginVersion: a minor of 256,
    // shifted by 16, would land on the major's lowest bit.
    if (digits == 0 || value != parts[i] || value > 255) return false;
    if (i < 3 && (at >= text.size() || text[at++] != '.')) return false;
  }
  return at == text.size();
}
}  // namespace version_detail
static_assert(version_detail::TextMatchesNumbers(LW_VERSION_TEXT),
              "LW_VERSION_TEXT must spell the four LW_VERSION_ numbers");

}  // namespace lw::plugin

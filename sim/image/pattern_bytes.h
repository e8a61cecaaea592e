#pragma once
// A signature's text as bytes and literal marks, parsed on the game's side.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace sim {

struct PatternBytes {
  std::vector<std::uint8_t> bytes;    // 0 at a wildcard
  std::vector<std::uint8_t> literal;  // 1 where the byte must match
  std::size_t size() const { return bytes.size(); }
  bool MatchesAt(const std::uint8_t* at) const {
    for (std::size_t i = 0; i < bytes.size(); ++i)
      if (literal[i] && at[i] != bytes[i]) return false;
    return true;
  }
};

// Pairs of hex digits are bytes, '?' a wildcard byte (a digit pending before
// it completes its pair afterwards), everything else is skipped, and a lone
// last digit is dropped.
PatternBytes ParsePattern(std::string_view text);

}  // namespace sim

/*
 * Turns signature text into parallel byte and literal arrays in one pass from left to right.
 */
#include "image/pattern_bytes.h"

namespace sim {
namespace {
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

PatternBytes ParsePattern(std::string_view text) {
  PatternBytes pattern;
  // The high digit waiting for its partner, or -1. A wildcard leaves it alone, so "4?8" gives a
  // wildcard and then 0x48.
  int pending = -1;
  for (char c : text) {
    if (c == '?') {
      pattern.bytes.push_back(0);
      pattern.literal.push_back(0);
      continue;
    }
    int value = HexValue(c);
    if (value < 0) continue;
    if (pending < 0) {
      pending = value;
    } else {
      pattern.bytes.push_back(static_cast<std::uint8_t>(pending * 16 + value));
      pattern.literal.push_back(1);
      pending = -1;
    }
  }
  return pattern;
}

}  // namespace sim

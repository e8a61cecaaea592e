#pragma once
// How the profile functions read a number: an optional sign, then "0x" or
// "0X" and hexadecimal digits, or decimal digits; the first other character
// ends it; kept to its low 32 bits.
#include <cstdint>
#include <string_view>

namespace lw::platform {

constexpr std::uint32_t ProfileNumber(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint32_t base = 10;
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  std::uint32_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9')
      digit = static_cast<std::uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    else
      break;
    if (digit >= base) break;
    value = value * base + digit;  // unsigned: wraps past 32 bits
  }
  return negative ? 0u - value : value;
}

static_assert(ProfileNumber("0x01B0EA30") == 0x01B0EA30 && ProfileNumber("-1") == 0xFFFFFFFFu &&
              ProfileNumber("57 ") == 57 && ProfileNumber("0x") == 0 && ProfileNumber("") == 0);

}  // namespace lw::platform

#pragma once
// Text to 32-bit float for the scale keys: the C library's strtof grammar in
// the "C" locale, decimal only, with the two failures std::stof would raise,
// answered as values instead of exceptions so nothing escapes into the game.
#include <cstddef>

namespace lw::settings {

enum class FloatTextResult {
  kOk,
  kInvalid,     // nothing could be converted
  kOutOfRange,  // overflow, or a non-zero number below the smallest normal float
};

// Converts the longest prefix of text[0, length) that reads as
//   [white space] [+|-] digits [. [digits]] [e|E [+|-] digits]   (or . digits ...)
// and ignores the rest. *value is written only on kOk. White space is the
// "C" locale's: blank, \t, \n, \v, \f, \r. Infinity, NaN and hexadecimal
// forms are not numbers here: a scale is a plain decimal.
FloatTextResult TextToFloat(const char* text, std::size_t length, float* value) noexcept;

// "invalid stof argument" or "stof argument out of range"; null for kOk.
const char* FloatTextMessage(FloatTextResult result) noexcept;

}  // namespace lw::settings

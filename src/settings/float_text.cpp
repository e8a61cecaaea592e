#include "settings/float_text.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <system_error>

namespace lw::settings {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

FloatTextResult TextToFloat(const char* text, std::size_t length, float* value) noexcept {
  std::size_t i = 0;
  while (i < length && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < length && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }

  // The mantissa: digits with at most one point, and at least one digit.
  const std::size_t numberBegin = i;
  std::size_t digits = 0;
  bool nonZeroDigit = false;
  while (i < length && IsDigit(text[i])) {
    nonZeroDigit |= text[i] != '0';
    ++digits;
    ++i;
  }
  if (i < length && text[i] == '.') {
    ++i;
    while (i < length && IsDigit(text[i])) {
      nonZeroDigit |= text[i] != '0';
      ++digits;
      ++i;
    }
  }
  if (digits == 0) return FloatTextResult::kInvalid;

  // The exponent counts only when at least one digit follows its sign.
  if (i < length && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < length && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < length && IsDigit(text[j])) {
      while (j < length && IsDigit(text[j])) ++j;
      i = j;
    }
  }

  // from_chars is locale-independent, correctly rounded and never throws; the
  // text it sees has already been checked to be exactly one number.
  const char* first = text + numberBegin;
  const char* last = text + i;
  float result = 0.0f;
  auto [end, error] = std::from_chars(first, last, result, std::chars_format::general);
  if (error == std::errc::result_out_of_range) return FloatTextResult::kOutOfRange;
  if (error != std::errc() || end != last) return FloatTextResult::kInvalid;

  // strtof also reports ERANGE for a tiny result: one that, rounded to float
  // precision with an unbounded exponent, lies below the smallest normal
  // float. A result that rounds up to FLT_MIN is tiny when the number lies
  // below the midpoint between FLT_MIN and the float precision step under it;
  // that midpoint is exact in double, and the double conversion decides.
  const float magnitude = std::fabs(result);
  if (nonZeroDigit && magnitude < FLT_MIN) return FloatTextResult::kOutOfRange;
  if (magnitude == FLT_MIN) {
    constexpr double kTinyBelow = static_cast<double>(FLT_MIN) - 0x1p-151;
    double wide = 0.0;
    auto [wideEnd, wideError] = std::from_chars(first, last, wide, std::chars_format::general);
    if (wideError == std::errc() && wideEnd == last && std::fabs(wide) < kTinyBelow)
      return FloatTextResult::kOutOfRange;
  }

  *value = negative ? -result : result;
  return FloatTextResult::kOk;
}

const char* FloatTextMessage(FloatTextResult result) noexcept {
  switch (result) {
    case FloatTextResult::kInvalid:
      return "invalid stof argument";
    case FloatTextResult::kOutOfRange:
      return "stof argument out of range";
    case FloatTextResult::kOk:
      break;
  }
  return nullptr;
}

}  // namespace lw::settings

/*
 * Works out how many decimals a number needs and writes it in fixed notation within a given
 * buffer. The digits are tested by truncation but the text is rounded, so 0.999 asks for two
 * decimals and reads "1.00".
 */
#include "itemcard/decimals.h"

#include <cmath>
#include <cstdio>

#include "game/truncate.h"

namespace lw::itemcard {

namespace {

// Low decimal digit of x scaled by `scale`, the way the game's own integer
// steps see it: single-precision product, 64-bit truncation, low 32 bits.
std::uint32_t ScaledDigit(float a, float scale) {
  const float scaled = a * scale;
  const auto truncated = static_cast<std::uint64_t>(game::TruncateToInt64(scaled));
  // Only the low 32 bits count. NaN and out-of-range products leave them zero, which gives digit
  // 0.
  return static_cast<std::uint32_t>(truncated) % 10u;
}

// What snprintf left in a buffer of `size` bytes.
std::size_t WrittenLength(int written, std::size_t size) {
  if (written < 0) return 0;
  const auto length = static_cast<std::size_t>(written);
  // snprintf answers the uncut length: "12.50" in 4 bytes returns 5, but 3 characters were stored.
  return length < size ? length : size - 1;
}

}  // namespace

int DecimalsFor(float x) noexcept {
  const float a = static_cast<float>(std::fabs(static_cast<double>(x)));
  // The hundredths go first: 2.25 gives 225, digit 5, so two decimals; 2.5 gives 250, digit 0,
  // then 25, so one.
  if (ScaledDigit(a, 100.0f) != 0) return 2;
  return ScaledDigit(a, 10.0f) != 0 ? 1 : 0;
}

std::size_t WriteNumberText(char* buffer, std::size_t size, double x, int decimals) noexcept {
  if (buffer == nullptr || size == 0) return 0;
  const int written = std::snprintf(buffer, size, "%.*f", decimals, x);
  if (written < 0) buffer[0] = '\0';
  return WrittenLength(written, size);
}

int WeightDecimals(float weightTotal, bool isAmmunition) noexcept {
  // DecimalsFor would give 0.004 no decimals and show it as "0".
  if (isAmmunition && weightTotal > 0.0f && weightTotal < 0.01f) return 3;
  return DecimalsFor(weightTotal);
}

std::size_t WriteValuePerWeight(char* buffer, std::size_t size, std::uint32_t valueTotal,
                                float weightTotal) noexcept {
  if (buffer == nullptr || size == 0) return 0;
  if (weightTotal == 0.0f) {
    const int written = std::snprintf(buffer, size, "%s", "\xE2\x88\x9E");  // ∞
    if (written < 0) buffer[0] = '\0';
    return WrittenLength(written, size);
  }
  const float ratio = static_cast<float>(valueTotal) / weightTotal;
  // Rounding first turns 2.5 into "3"; "%.0f" alone would print "2".
  if (ratio >= 1.0f) return WriteNumberText(buffer, size, std::round(ratio), 0);
  return WriteNumberText(buffer, size, ratio, DecimalsFor(ratio));
}

}  // namespace lw::itemcard

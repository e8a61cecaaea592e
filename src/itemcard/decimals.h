#pragma once
// How the card writes its numbers: how many decimals a number shows, and the
// fixed-notation texts built on that.
#include <cstddef>
#include <cstdint>

namespace lw::itemcard {

// 0, 1 or 2: as many decimals as the first two decimal digits of |x| need.
// NaN and values too large for the integer steps show none.
int DecimalsFor(float x) noexcept;

// Fixed notation with exactly `decimals` digits after the point, rounded as
// printf's "%.*f" (and a fixed-notation stream) rounds. The module's own C
// runtime never leaves the "C" locale, so the point is always '.'. Bounded by
// `size`; answers the length written.
std::size_t WriteNumberText(char* buffer, std::size_t size, double x, int decimals) noexcept;

// Decimals of a weight total; ammunition shows weights in (0, 0.01) with 3.
int WeightDecimals(float weightTotal, bool isAmmunition) noexcept;

// Text of value per weight: "∞" for a weight of 0, ratios of at least 1
// rounded half away from zero to whole numbers, smaller ones with
// DecimalsFor decimals.
std::size_t WriteValuePerWeight(char* buffer, std::size_t size, std::uint32_t valueTotal,
                                float weightTotal) noexcept;

}  // namespace lw::itemcard

#pragma once
// Float-to-integer truncation with x86's answer: NaN and values outside the
// target range give the "integer indefinite" value (the sign bit alone), as
// cvttss2si / cvttsd2si do. A plain C++ cast there is undefined behaviour.
#include <cmath>
#include <cstdint>

namespace lw::game {

inline std::int64_t TruncateToInt64(double x) {
  // 2^63 is exactly representable; every double in (-2^63 - 1, 2^63) fits.
  // -2^63 itself gives the same bits as the indefinite value.
  if (!(x > -9223372036854775808.0 && x < 9223372036854775808.0)) return INT64_MIN;
  return static_cast<std::int64_t>(x);
}

inline std::int32_t TruncateToInt32(double x) {
  if (!(x > -2147483649.0 && x < 2147483648.0)) return INT32_MIN;
  return static_cast<std::int32_t>(x);
}

inline std::int32_t TruncateToInt32(float x) { return TruncateToInt32(static_cast<double>(x)); }
inline std::int64_t TruncateToInt64(float x) { return TruncateToInt64(static_cast<double>(x)); }

}  // namespace lw::game

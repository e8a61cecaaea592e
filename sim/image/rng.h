#pragma once
// splitmix64: the same stream of numbers on every platform and library, so a
// seed gives the same game image everywhere.
#include <cstddef>
#include <cstdint>

namespace sim {

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number below n; 0 for n == 0.
  std::uint32_t Below(std::uint32_t n) {
    return n == 0 ? 0 : static_cast<std::uint32_t>(Next() % n);
  }
  std::size_t BelowSize(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(Next() % n); }
  bool Percent(std::uint32_t p) { return Below(100) < p; }
  template <class T, std::size_t N>
  const T& Pick(const T (&choices)[N]) {
    return choices[BelowSize(N)];
  }

 private:
  std::uint64_t state_;
};

}  // namespace sim

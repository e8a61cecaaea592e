/*
 * Checks three small helpers on their own: turning timer ticks into milliseconds, creating the
 * folders of a path and cutting doubles to integers as x86 does.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "game/truncate.h"
#include "plugin/startup.h"

namespace {
namespace fs = std::filesystem;

// The first division turns the frequency into ticks per millisecond. Below 1 kHz it gives 0, and
// the expected 5000 ms for 5000 ticks shows that 1 is used in its place.
TEST(ElapsedMilliseconds, IntegerArithmeticWithBothDivisionsTruncating) {
  struct Case {
    std::int64_t start, end, frequency, expected;
  } cases[] = {
      {0, 12345, 10000000, 1},
      {500, 100500, 3579545, 27},  // 3579 ticks per millisecond, then 100000 / 3579
      {0, 0, 10000000, 0},
      {0, 9999, 10000000, 0},
      {0, 5000, 999, 5000},  // a frequency below 1 kHz must not divide by zero
  };
  for (const Case& c : cases)
    EXPECT_EQ(lw::plugin::ElapsedMilliseconds(c.start, c.end, c.frequency), c.expected)
        << c.end - c.start << " ticks at " << c.frequency;
}

TEST(CreateFoldersFor, CreatesEveryFolderAtBothSeparatorsButNotTheFile) {
  fs::path root = fs::temp_directory_path() / "lw-folders";
  // Clears what an aborted run may have left, which would let the folder checks pass without the
  // call.
  fs::remove_all(root);
  fs::create_directories(root);
  std::string path = root.string() + "\\My Games/Fallout4\\F4SE/Lanternwick.log";
  lw::plugin::CreateFoldersFor(path.c_str());
  EXPECT_TRUE(fs::is_directory(root / "My Games"));
  EXPECT_TRUE(fs::is_directory(root / "My Games" / "Fallout4"));
  EXPECT_TRUE(fs::is_directory(root / "My Games" / "Fallout4" / "F4SE"));
  EXPECT_FALSE(fs::exists(root / "My Games" / "Fallout4" / "F4SE" / "Lanternwick.log"));
  fs::remove_all(root);
}

// 2^31 is the first whole number too large and gives INT32_MIN, as cvttsd2si does, while -2^31 is
// in range and gives the same number by right.
TEST(Truncate, GivesX86ResultsForNaNAndOutOfRange) {
  const double nan = std::nan("");
  struct Case32 {
    double in;
    std::int32_t out;
  } cases32[] = {
      {12.9, 12},
      {-2.9, -2},
      {0.99, 0},
      {2147483647.0, INT32_MAX},
      {-2147483648.0, INT32_MIN},
      {2147483648.0, INT32_MIN},
      {-2147483649.0, INT32_MIN},
      {1e300, INT32_MIN},
      {nan, INT32_MIN},
      {-0.5, 0},
  };
  for (const Case32& c : cases32) EXPECT_EQ(lw::game::TruncateToInt32(c.in), c.out) << c.in;
  EXPECT_EQ(lw::game::TruncateToInt32(std::numeric_limits<float>::infinity()), INT32_MIN);
  EXPECT_EQ(lw::game::TruncateToInt64(1e19), INT64_MIN);
  EXPECT_EQ(lw::game::TruncateToInt64(-9.3e18), INT64_MIN);
  EXPECT_EQ(lw::game::TruncateToInt64(nan), INT64_MIN);
  EXPECT_EQ(lw::game::TruncateToInt64(4294967296.5), 4294967296);
  EXPECT_EQ(lw::game::TruncateToInt64(-9.2e18), static_cast<std::int64_t>(-9.2e18));
}

}  // namespace

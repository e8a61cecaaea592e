// How the item card writes its numbers: decimals, number texts, weights and
// value per weight.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "itemcard/decimals.h"

namespace lw::itemcard {
namespace {

std::string NumberText(double x, int decimals) {
  char buffer[260];
  const std::size_t length = WriteNumberText(buffer, sizeof buffer, x, decimals);
  EXPECT_EQ(length, std::strlen(buffer));
  return buffer;
}

struct DecimalsCase {
  float x;
  int decimals;
  const char* text;
};

TEST(ItemCardNumbers, DecimalsAndTexts) {
  const DecimalsCase cases[] = {
      {12.0f, 0, "12"},
      {2.5f, 1, "2.5"},
      {1.25f, 2, "1.25"},
      {3.14159f, 2, "3.14"},
      {0.05f, 2, "0.05"},
      {0.005f, 0, "0"},  // the first two decimals are zero
      {0.1f, 1, "0.1"},
      {1.0f / 3.0f, 2, "0.33"},
      {0.25f, 2, "0.25"},
      {0.0f, 0, "0"},
      {-2.5f, 1, "-2.5"},  // the sign does not count
      {1.005f, 0, "1"},    // 100.5 in single precision truncates to 100
      {99.99f, 2, "99.99"},
      {0.005f * 10.0f, 2, "0.05"},
      // Only the low 32 bits of the scaled value are looked at.
      {1e10f, 2, "10000000000.00"},
      {1099511627776.0f, 0, "1099511627776"},
  };
  for (const DecimalsCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DecimalsFor(c.x), c.decimals);
    EXPECT_EQ(NumberText(c.x, DecimalsFor(c.x)), c.text);
  }
}

TEST(ItemCardNumbers, DecimalsOutsideTheIntegerRange) {
  // Beyond 64 bits (and NaN) the truncation gives the indefinite value, whose
  // low 32 bits are zero.
  const float cases[] = {std::numeric_limits<float>::quiet_NaN(),
                         -std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         3e38f,
                         -3e38f,
                         std::numeric_limits<float>::max()};
  for (float x : cases) {
    SCOPED_TRACE(x);
    EXPECT_EQ(DecimalsFor(x), 0);
  }
  EXPECT_EQ(NumberText(3e38f, 0), "300000000549775575777803994281145270272");
}

TEST(ItemCardNumbers, NumberTextRoundsAsFixedNotation) {
  struct Case {
    double x;
    int decimals;
    const char* text;
  } const cases[] = {
      // Exact binary ties go to even, as fixed-notation streams round them.
      {2.5, 0, "2"},
      {3.5, 0, "4"},
      {0.125, 2, "0.12"},
      {0.375, 2, "0.38"},
      // Otherwise the nearest: 2.675 is 2.67499999... in binary.
      {2.675, 2, "2.67"},
      {0.0049, 3, "0.005"},
      {7.5, 1, "7.5"},
      // The sign stays on a value that rounds to zero.
      {-0.004, 2, "-0.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NumberText(c.x, c.decimals), c.text);
  }
}

TEST(ItemCardNumbers, NumberTextIsCutToTheBuffer) {
  char small[4];
  EXPECT_EQ(WriteNumberText(small, sizeof small, 12345.67, 2), 3u);
  EXPECT_STREQ(small, "123");

  char one[1] = {'x'};
  EXPECT_EQ(WriteNumberText(one, sizeof one, 5.0, 0), 0u);
  EXPECT_EQ(one[0], '\0');
}

TEST(ItemCardNumbers, WeightDecimals) {
  struct Case {
    float weight;
    bool ammunition;
    const char* text;
  } const cases[] = {
      {0.005f, true, "0.005"},  // below 0.01, ammunition shows three decimals
      {0.005f * 10.0f, true, "0.05"},
      {0.01f, true, "0.01"},  // the limit itself takes the usual rule
      {0.0099f, true, "0.010"},
      {0.0f, true, "0"},
      {-0.005f, true, "-0"},  // only positive weights take three
      {0.005f, false, "0"},
      {2.5f * 3.0f, false, "7.5"},
      {0.1f, false, "0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NumberText(c.weight, WeightDecimals(c.weight, c.ammunition)), c.text);
  }
}

TEST(ItemCardNumbers, ValuePerWeight) {
  struct Case {
    std::uint32_t value;
    float weight;
    const char* text;
  } const cases[] = {
      {5, 2.0f, "3"},  // 2.5: halves away from zero
      {7, 2.0f, "4"},
      {9, 2.0f, "5"},
      {3, 2.0f, "2"},
      {50, 7.5f, "7"},  // 6.67
      {1, 1.0f, "1"},
      {1, 3.0f, "0.33"},
      {3, 7.5f, "0.4"},
      {1, 2.0f, "0.5"},
      {1, 200.0f, "0"},  // 0.005: its first two decimals are zero
      {0, 2.0f, "0"},
      {9, 0.0f, "\xE2\x88\x9E"},
      {0, 0.0f, "\xE2\x88\x9E"},
      {9, -0.0f, "\xE2\x88\x9E"},
      // The value total is read unsigned: a wrapped product stays large.
      {0xFFFFFFFFu, 1.0f, "4294967296"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char buffer[260];
    const std::size_t length = WriteValuePerWeight(buffer, sizeof buffer, c.value, c.weight);
    EXPECT_STREQ(buffer, c.text);
    EXPECT_EQ(length, std::strlen(c.text));
  }
}

TEST(ItemCardNumbers, ValuePerWeightIsCutToTheBuffer) {
  char small[3];
  WriteValuePerWeight(small, sizeof small, 9, 0.0f);  // three bytes of UTF-8 do not fit
  EXPECT_EQ(std::strlen(small), 2u);
  WriteValuePerWeight(small, sizeof small, 123456, 1.0f);
  EXPECT_STREQ(small, "12");
}

}  // namespace
}  // namespace lw::itemcard

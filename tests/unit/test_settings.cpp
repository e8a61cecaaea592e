/*
 * Loads the settings ini into the record that Settings() returns, writes the hotkey back to disk,
 * converts scale text to floats, and compares each outcome with literal expectations. The record
 * and the process's current folder are shared by the tests, so the load tests overwrite the record
 * with marker values before LoadSettings, and the fixture moves into a temporary folder and back.
 * What a load stored is then read through one snapshot of the record, while the hotkey tests
 * compare the file's text. The float conversion is also called directly, since its failures decide
 * where a load stops.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "settings/float_text.h"
#include "settings/settings.h"
#include "test_files.h"

namespace {
namespace fs = std::filesystem;
using lw::settings::FloatTextResult;
using lw::settings::Settings;
using lw::settings::SettingsRecord;

// Runs each test in a fresh temporary folder, the process's current folder
// while it runs, as the game's folder is for the plugin.
class SettingsFile : public ::testing::Test {
 protected:
  // The old folder has to be recorded before the move, or TearDown would have nowhere to return
  // to.
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(root_.path());
  }
  // Runs before root_ is destroyed, so the temporary folder is no longer the current one by then;
  // Windows refuses to delete a folder that a process is in.
  void TearDown() override { fs::current_path(previous_); }

  // A relative path, so it means the temporary folder only between SetUp and TearDown.
  static fs::path File() { return fs::path("Data") / "MCM" / "Settings" / "Lanternwick.ini"; }

  // The settings file, in a folder made for it if need be.
  static void WriteFile(const std::string& text) {
    fs::create_directories(File().parent_path());
    lw_test::WriteFile(File(), text);
  }

  // Fills the record with values no read produces, to see what a read leaves.
  static void Scribble() {
    // False is also what a flag set to 0 reads as, so for flags an untouched field shows only
    // where the expected value is true. For the numbers, a leftover -77 or -7.5 means the load
    // never stored that field.
    SettingsRecord& s = Settings();
    s.bShowCrosshair = false;
    s.bSpecialItemIconVisible = false;
    s.bCrosshairItemCardVisible = false;
    s.bQuickContainerItemCardVisible = false;
    s.bBriefItemInfoWidgetVisible = false;
    s.iQuickUseHotkey = -77;
    s.iCrosshairItemCardCoordX = -77;
    s.iCrosshairItemCardCoordY = -77;
    s.iQuickContainerItemCardCoordX = -77;
    s.iBriefItemInfoWidgetCoordX = -77;
    s.iBriefItemInfoWidgetCoordY = -77;
    s.fCrosshairItemCardScale = -7.5f;
    s.fQuickContainerItemCardScale = -7.5f;
    s.fBriefItemInfoWidgetScale = -7.5f;
  }

 private:
  fs::path previous_;
  lw_test::TempDir root_{"lw-settings"};
};

// The record as plain values, for comparing and printing.
struct Values {
  // Values are matched by position, not by name. In the expected lists the integers run hotkey,
  // crosshair X and Y, quick container X, brief info X and Y, so the 12 in {0, 640, 320, 640, 640,
  // 12} is iBriefItemInfoWidgetCoordY.
  bool b[5];
  std::int32_t i[6];
  float f[3];
  // Compares the arrays element by element and the floats exactly, with no tolerance, which is why
  // the expected scales are written as float literals such as 0.7f.
  bool operator==(const Values&) const = default;
};

// The order here must stay that of the expected lists. Swapping two fields of the same type would
// still compile and would check the wrong keys.
Values Snapshot() {
  const SettingsRecord& s = Settings();
  return {
      {s.bShowCrosshair, s.bSpecialItemIconVisible, s.bCrosshairItemCardVisible,
       s.bQuickContainerItemCardVisible, s.bBriefItemInfoWidgetVisible},
      {s.iQuickUseHotkey, s.iCrosshairItemCardCoordX, s.iCrosshairItemCardCoordY,
       s.iQuickContainerItemCardCoordX, s.iBriefItemInfoWidgetCoordX, s.iBriefItemInfoWidgetCoordY},
      {s.fCrosshairItemCardScale, s.fQuickContainerItemCardScale, s.fBriefItemInfoWidgetScale}};
}

// Lets GoogleTest print the numbers when a comparison fails, where it would otherwise dump the
// struct's raw bytes. It finds this operator because it is in the same namespace as Values.
std::ostream& operator<<(std::ostream& out, const Values& v) {
  for (bool b : v.b) out << b << ' ';
  for (std::int32_t i : v.i) out << i << ' ';
  for (float f : v.f) out << f << ' ';
  return out;
}

// What a load stores when no key is present; cases that set a few keys repeat these numbers in the
// other positions.
constexpr Values kDefaults = {
    {true, true, true, true, true}, {0, 640, 320, 640, 640, 320}, {0.7f, 0.7f, 1.0f}};
constexpr Values kScribbled = {
    {false, false, false, false, false}, {-77, -77, -77, -77, -77, -77}, {-7.5f, -7.5f, -7.5f}};

// A missing key and an empty one differ: without iCrosshairItemCardCoordY the load stores 320, but
// with "iCrosshairItemCardCoordY=" it stores 0, as it does for text such as abc. An empty flag
// likewise becomes false although its default is true.
TEST_F(SettingsFile, ReadsEachKeyWithItsDefaultAndConversion) {
  const std::string zeros258(258, '0');
  struct Case {
    const char* name;
    std::optional<std::string> file;  // none: no folder and no file at all
    Values expected;
  } cases[] = {
      {"no folder, no file", std::nullopt, kDefaults},
      {"empty file", "", kDefaults},
      {"other section only", "[General]\nbShowCrosshair=0\niQuickUseHotkey=5\n", kDefaults},
      {"bools: 0 false, 2 true, empty false",
       "[Settings]\nbShowCrosshair=0\nbSpecialItemIconVisible=2\nbCrosshairItemCardVisible=\n",
       {{false, true, false, true, true}, {0, 640, 320, 640, 640, 320}, {0.7f, 0.7f, 1.0f}}},
      {"every key",
       "[Settings]\nbShowCrosshair=0\nbSpecialItemIconVisible=0\nbCrosshairItemCardVisible=0\n"
       "bQuickContainerItemCardVisible=0\nbBriefItemInfoWidgetVisible=0\niQuickUseHotkey=57\n"
       "iCrosshairItemCardCoordX=1\niCrosshairItemCardCoordY=2\n"
       "iQuickContainerItemCardCoordX=3\niBriefItemInfoWidgetCoordX=4\n"
       "iBriefItemInfoWidgetCoordY=5\nfCrosshairItemCardScale=1.5\n"
       "fQuickContainerItemCardScale=0.25\nfBriefItemInfoWidgetScale=2\n",
       {{false, false, false, false, false}, {57, 1, 2, 3, 4, 5}, {1.5f, 0.25f, 2.0f}}},
      {"integers: negative, text, empty",
       "[Settings]\niQuickUseHotkey=-1\niCrosshairItemCardCoordX=abc\n"
       "iCrosshairItemCardCoordY=\n",
       {{true, true, true, true, true}, {-1, 0, 0, 640, 640, 320}, {0.7f, 0.7f, 1.0f}}},
      {"scales: trailing text ignored, signs and exponents",
       "[Settings]\nfCrosshairItemCardScale=1.25abc\nfQuickContainerItemCardScale=-.5e1\n"
       "fBriefItemInfoWidgetScale=+3e-1x\n",
       {{true, true, true, true, true}, {0, 640, 320, 640, 640, 320}, {1.25f, -5.0f, 0.3f}}},
      // 258 zeros then "25": only the first 259 characters are seen, so 2, not 25.
      {"scale of 260 characters cut to 259",
       "[Settings]\nfCrosshairItemCardScale=" + zeros258 + "25\n",
       {{true, true, true, true, true}, {0, 640, 320, 640, 640, 320}, {2.0f, 0.7f, 1.0f}}},
      {"scale of exactly 259 characters read whole",
       "[Settings]\nfCrosshairItemCardScale=" + zeros258 + "3\n",
       {{true, true, true, true, true}, {0, 640, 320, 640, 640, 320}, {3.0f, 0.7f, 1.0f}}},
  };
  for (const Case& c : cases) {
    // Clears the previous case's file, or the case without a file would read it. Removing a folder
    // that does not exist is no error, so the first round passes too.
    fs::remove_all("Data");
    if (c.file) WriteFile(*c.file);
    Scribble();
    testing::internal::CaptureStdout();
    bool ok = lw::settings::LoadSettings();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ok) << c.name;
    EXPECT_EQ(Snapshot(), c.expected) << c.name;
    // Falling back to defaults, or reading 0 from unusable integer text, counts as success and
    // must print nothing.
    EXPECT_EQ(log, "") << c.name;
  }
}

// Scales are stored in the order crosshair, quick container, brief info, and the first bad one
// ends the load. Everything stored before it stays, with no rollback: in the "big" case the first
// scale becomes 0.9, while the second and third keep -7.5 although the third's text, 0.8, is
// valid. All flags and integers have been stored by then, including defaults for missing keys.
TEST_F(SettingsFile, ScaleThatDoesNotConvertEndsTheReadAtThatKey) {
  struct Case {
    const char* name;
    std::string file;
    Values expected;
    const char* logLine;
  } cases[] = {
      {"empty last scale",
       "[Settings]\niQuickUseHotkey=9\nfCrosshairItemCardScale=0.5\n"
       "fQuickContainerItemCardScale=0.6\nfBriefItemInfoWidgetScale=\n",
       {{true, true, true, true, true}, {9, 640, 320, 640, 640, 320}, {0.5f, 0.6f, -7.5f}},
       "settings: fBriefItemInfoWidgetScale: invalid stof argument"},
      {"first scale out of range: the two after it are not read",
       "[Settings]\nbShowCrosshair=0\niBriefItemInfoWidgetCoordY=12\nfCrosshairItemCardScale=1e60\n"
       "fQuickContainerItemCardScale=0.6\nfBriefItemInfoWidgetScale=0.8\n",
       {{false, true, true, true, true}, {0, 640, 320, 640, 640, 12}, {-7.5f, -7.5f, -7.5f}},
       "settings: fCrosshairItemCardScale: stof argument out of range"},
      {"middle scale without digits",
       "[Settings]\nfCrosshairItemCardScale=0.9\nfQuickContainerItemCardScale=big\n"
       "fBriefItemInfoWidgetScale=0.8\n",
       {{true, true, true, true, true}, {0, 640, 320, 640, 640, 320}, {0.9f, -7.5f, -7.5f}},
       "settings: fQuickContainerItemCardScale: invalid stof argument"},
      {"underflow counts as out of range",
       "[Settings]\nfCrosshairItemCardScale=1e-50\n",
       {{true, true, true, true, true}, {0, 640, 320, 640, 640, 320}, {-7.5f, -7.5f, -7.5f}},
       "settings: fCrosshairItemCardScale: stof argument out of range"},
  };
  for (const Case& c : cases) {
    WriteFile(c.file);
    Scribble();
    testing::internal::CaptureStdout();
    bool ok = lw::settings::LoadSettings();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(ok) << c.name;
    EXPECT_EQ(Snapshot(), c.expected) << c.name;
    // The whole captured output is compared, so a second message after the first failure would
    // also fail the test.
    EXPECT_EQ(log, std::string(c.logLine) + "\n") << c.name;
  }
}

TEST_F(SettingsFile, HotkeyWriteChangesOnlyItsOwnLine) {
  const std::vector<std::string> original = {
      "; written by MCM",
      "[Settings]",
      "bShowCrosshair=0",
      "iQuickUseHotkey=5",
      "fCrosshairItemCardScale=0.9",
      "",
      "[Other]",
      "iQuickUseHotkey=11",
  };
  std::string text;
  for (const std::string& line : original) text += line + "\n";
  struct Case {
    std::int32_t hotkey;
    const char* line;
  } cases[] = {{0, "iQuickUseHotkey=0"},
               {57, "iQuickUseHotkey=57"},
               {-1, "iQuickUseHotkey=-1"},
               {INT32_MIN, "iQuickUseHotkey=-2147483648"}};
  for (const Case& c : cases) {
    // Each case starts again from the original text, so no earlier edit can hide a later one.
    WriteFile(text);
    lw::settings::WriteQuickUseHotkey(c.hotkey);
    std::vector<std::string> expected = original;
    // Index 3 is the key under [Settings]. The same key under [Other], at index 7, must keep its
    // 11, so the write has to respect sections.
    expected[3] = c.line;
    EXPECT_EQ(lw_test::Lines(lw_test::ReadFile(File())), expected) << c.hotkey;

    // Reading the value back shows that the written text parses to the same number, negatives
    // included.
    lw::settings::LoadSettings();
    EXPECT_EQ(Settings().iQuickUseHotkey, c.hotkey);
  }
}

TEST_F(SettingsFile, HotkeyWriteCreatesTheFileInAnExistingFolder) {
  fs::create_directories(File().parent_path());
  lw::settings::WriteQuickUseHotkey(276);
  ASSERT_TRUE(fs::exists(File()));
  std::vector<std::string> lines = lw_test::Lines(lw_test::ReadFile(File()));
  for (std::string& line : lines)
    if (!line.empty() && line.back() == '\r') line.pop_back();  // either line end will do
  // Both the section header and the key have to be made, as there was no file to add them to.
  EXPECT_EQ(lines, (std::vector<std::string>{"[Settings]", "iQuickUseHotkey=276"}));
}

TEST_F(SettingsFile, HotkeyWriteWithoutMcmFolderCreatesNothing) {
  // Unlike a missing file, a missing folder is not created: the write returns without making one.
  fs::create_directories("Data/MCM");  // MCM's folder is there, its Settings folder is not
  Settings().iQuickUseHotkey = 48;
  lw::settings::WriteQuickUseHotkey(48);
  EXPECT_FALSE(fs::exists("Data/MCM/Settings"));
  EXPECT_EQ(Settings().iQuickUseHotkey, 48);  // the record is the caller's business
}

// Accepted text is optional white space, at most one sign, then digits with an optional point and
// at least one digit in all. An exponent counts only if it has digits of its own, and whatever
// follows is ignored, so "1e+" gives 1 and ".e5" is invalid. The range is judged on the final
// value, not the exponent: a huge exponent on 0 is still 0, but on 1 it is out of range.
TEST(TextToFloat, FollowsTheDecimalStrtofGrammar) {
  // The lower limit is judged after rounding to float precision as if the exponent had no bottom.
  // FLT_MIN is about 1.17549435082e-38 and half a step below it is about 3.5e-46, which puts the
  // border near 1.17549431579e-38, between the inputs ending in 3157 and 3158.
  struct Case {
    const char* text;
    FloatTextResult result;
    float value;  // only for kOk
  } cases[] = {
      {"0.7", FloatTextResult::kOk, 0.7f},
      {"1.25abc", FloatTextResult::kOk, 1.25f},
      {" 0.5", FloatTextResult::kOk, 0.5f},
      {"\t\n\v\f\r -2.5e1x", FloatTextResult::kOk, -25.0f},
      {"+.5", FloatTextResult::kOk, 0.5f},
      {"5.", FloatTextResult::kOk, 5.0f},
      {"1e", FloatTextResult::kOk, 1.0f},  // an exponent needs digits
      {"1e+", FloatTextResult::kOk, 1.0f},
      {"1E-2", FloatTextResult::kOk, 0.01f},
      {"1.5.5", FloatTextResult::kOk, 1.5f},
      {"1,5", FloatTextResult::kOk, 1.0f},   // the decimal point is always '.'
      {"0x10", FloatTextResult::kOk, 0.0f},  // no hexadecimal
      {"0e99999999999999999999", FloatTextResult::kOk, 0.0f},
      {"3.4028235e38", FloatTextResult::kOk, FLT_MAX},
      {"1.17549435e-38", FloatTextResult::kOk, FLT_MIN},
      {"0.000000000000000000000000000000000000000000000000000000000000001e63", FloatTextResult::kOk,
       1.0f},
      {"", FloatTextResult::kInvalid, 0},
      {"   ", FloatTextResult::kInvalid, 0},
      {"abc", FloatTextResult::kInvalid, 0},
      {".", FloatTextResult::kInvalid, 0},
      {"-", FloatTextResult::kInvalid, 0},
      {"+-1", FloatTextResult::kInvalid, 0},
      {"- 1", FloatTextResult::kInvalid, 0},
      {"e5", FloatTextResult::kInvalid, 0},
      {".e5", FloatTextResult::kInvalid, 0},
      {"inf", FloatTextResult::kInvalid, 0},
      {"nan", FloatTextResult::kInvalid, 0},
      {"1e60", FloatTextResult::kOutOfRange, 0},
      {"-1e60", FloatTextResult::kOutOfRange, 0},
      {"3.4028236e38", FloatTextResult::kOutOfRange, 0},  // rounds to infinity
      {"1e99999999999999999999", FloatTextResult::kOutOfRange, 0},
      {"1e-50", FloatTextResult::kOutOfRange, 0},
      {"1e-40", FloatTextResult::kOutOfRange, 0},  // subnormal
      // Tiny as strtof judges it: below FLT_MIN by more than half a float step.
      {"1.1754943157e-38", FloatTextResult::kOutOfRange, 0},
      {"-1.1754943157e-38", FloatTextResult::kOutOfRange, 0},
      {"1.1754943158e-38", FloatTextResult::kOk, FLT_MIN},
  };
  for (const Case& c : cases) {
    // No row expects 42, so finding it afterwards proves that a failed conversion left the output
    // untouched.
    float value = 42.0f;
    FloatTextResult result = lw::settings::TextToFloat(c.text, std::strlen(c.text), &value);
    EXPECT_EQ(result, c.result) << '"' << c.text << '"';
    EXPECT_EQ(value, result == FloatTextResult::kOk ? c.value : 42.0f) << '"' << c.text << '"';
  }
}

// The length argument is the only end of the text: "1e5" cut to 2 is "1e", which gives 1 and not
// 100000, and "7" with length 0 has no digits at all.
TEST(TextToFloat, SeesOnlyTheGivenLengthAndKeepsTheSignOfZero) {
  float value = 0;
  ASSERT_EQ(lw::settings::TextToFloat("12345", 2, &value), FloatTextResult::kOk);
  EXPECT_EQ(value, 12.0f);
  ASSERT_EQ(lw::settings::TextToFloat("1e5", 2, &value), FloatTextResult::kOk);
  EXPECT_EQ(value, 1.0f);
  ASSERT_EQ(lw::settings::TextToFloat("-0", 2, &value), FloatTextResult::kOk);
  // Negative zero compares equal to 0, so only signbit can tell that the sign was kept.
  EXPECT_TRUE(value == 0.0f && std::signbit(value));
  EXPECT_EQ(lw::settings::TextToFloat("7", 0, &value), FloatTextResult::kInvalid);
}

}  // namespace

/*
 * Calls the three keybind hooks directly with hand-built arguments and checks the hotkey setting,
 * the ini file and the call passed on to the previous entry. The fixture registers McmEntry as
 * that previous entry for every keybind class, so a forwarded call is recorded in g_previous. It
 * also moves the process into a temporary folder, since the ini path is relative to the current
 * directory. Run takes one table row through preparation, the call and the checks. The settings
 * record and g_previous are shared by all rows, so Run sets both before each call.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "events/mcm_keybind_hooks.h"
#include "settings/settings.h"
#include "test_files.h"
#include "widget/gfx_value.h"

namespace {
namespace fs = std::filesystem;
using lw::settings::KeybindArgs;
using lw::widget::GFxValue;

// MCM's own entry, standing behind each hook.
struct PreviousCall {
  int calls = 0;
  void* handler = nullptr;
  KeybindArgs* args = nullptr;
  // No row uses -999 as a hotkey, so a hook that never forwards can't match by accident.
  std::int32_t hotkeyWhenCalled = -999;
};
// Global because McmEntry is a plain function whose two parameters leave no room for a test
// object.
PreviousCall g_previous;

void* LW_GAMECALL McmEntry(void* handler, KeybindArgs* args) noexcept {
  ++g_previous.calls;
  g_previous.handler = handler;
  g_previous.args = args;
  // Taken at the moment of the call, this shows whether the hook changed the setting before or
  // after forwarding.
  g_previous.hotkeyWhenCalled = lw::settings::Settings().iQuickUseHotkey;
  // A recognisable value that is only compared, never dereferenced. Run expects the hook to return
  // it unchanged.
  return reinterpret_cast<void*>(std::uintptr_t{0xA5A5});
}

enum class Hook { kSet, kRemap, kClear };

// One argument as MCM's movie passes it.
struct Arg {
  enum Kind { kText, kManagedText, kInt, kUInt, kNumber } kind;
  const char* text = nullptr;
  // A double holds every 32-bit signed and unsigned integer exactly, so one field serves all the
  // numeric kinds.
  double number = 0;
};
Arg Text(const char* t) { return {Arg::kText, t}; }
Arg Managed(const char* t) { return {Arg::kManagedText, t}; }
Arg Int(int v) { return {Arg::kInt, nullptr, static_cast<double>(v)}; }
Arg UInt(unsigned v) { return {Arg::kUInt, nullptr, static_cast<double>(v)}; }
Arg Number(double v) { return {Arg::kNumber, nullptr, v}; }

struct Case {
  const char* what;
  Hook hook;
  // Rows that must be ignored repeat this value in hotkeyAfter.
  std::int32_t hotkeyBefore;
  std::vector<Arg> args;
  std::int32_t hotkeyAfter;
  const char* fileAfter;  // the file's whole text; null: no file
};

class McmKeybindHooks : public testing::Test {
 protected:
  void SetUp() override {
    previousDir_ = fs::current_path();
    fs::current_path(folder_.path());
    for (std::size_t i = 0; i < lw::settings::kKeybindClassCount; ++i)
      lw::settings::KeybindClasses()[i].previous.Set(reinterpret_cast<std::uintptr_t>(&McmEntry));
  }
  void TearDown() override {
    // The entries are process-wide, so they are cleared to keep later tests from forwarding into
    // McmEntry.
    for (std::size_t i = 0; i < lw::settings::kKeybindClassCount; ++i)
      lw::settings::KeybindClasses()[i].previous.Set(0);
    // The process has to leave the folder before folder_ is destroyed, because Windows won't
    // remove a current directory.
    fs::current_path(previousDir_);
  }

  void Run(const Case& c) {
    SCOPED_TRACE(c.what);
    // Removing the tree drops the ini file of the previous row; otherwise a row that expects no
    // file would find an old one.
    fs::remove_all("Data");
    fs::create_directories("Data/MCM/Settings");
    lw::settings::Settings().iQuickUseHotkey = c.hotkeyBefore;
    // A row can have at most six arguments, the size of both arrays.
    GFxValue values[6];
    // Managed strings point into this array, so it has to live until the hook has returned.
    const char* holders[6] = {};
    for (std::size_t i = 0; i < c.args.size(); ++i) {
      const Arg& a = c.args[i];
      switch (a.kind) {
        case Arg::kText:
          lw::widget::SetString(values[i], a.text);
          break;
        case Arg::kManagedText:
          // A movie string: the data word holds the place of its text pointer.
          holders[i] = a.text;
          values[i].type = 6 | lw::widget::kManagedFlag;
          values[i].objectInterface = &holders;
          values[i].data = reinterpret_cast<std::uintptr_t>(&holders[i]);
          break;
        case Arg::kInt:
          lw::widget::SetInt(values[i], static_cast<std::int32_t>(a.number));
          break;
        case Arg::kUInt:
          lw::widget::SetUInt(values[i], static_cast<std::uint32_t>(a.number));
          break;
        case Arg::kNumber:
          lw::widget::SetNumber(values[i], a.number);
          break;
      }
    }
    GFxValue result;
    // The hook learns the number of arguments from the count alone. "Clear with no arguments"
    // still passes a valid array, with a count of 0.
    KeybindArgs args{&result, nullptr, nullptr,
                     nullptr, values,  static_cast<std::uint32_t>(c.args.size())};
    int handler = 0;
    // Reset right before the call, so that a count of 1 means this call and no other.
    g_previous = {};
    void* answer = nullptr;
    switch (c.hook) {
      case Hook::kSet:
        answer = lw::settings::SetKeybindHook(&handler, &args);
        break;
      case Hook::kRemap:
        answer = lw::settings::RemapKeybindHook(&handler, &args);
        break;
      case Hook::kClear:
        answer = lw::settings::ClearKeybindHook(&handler, &args);
        break;
    }
    // Recognised or not, every call must reach the previous entry exactly once, with the same
    // handler and argument record, and its answer must come back.
    EXPECT_EQ(answer, reinterpret_cast<void*>(std::uintptr_t{0xA5A5}));
    EXPECT_EQ(g_previous.calls, 1);
    EXPECT_EQ(g_previous.handler, &handler);
    EXPECT_EQ(g_previous.args, &args);
    EXPECT_EQ(args.argumentCount, c.args.size());
    // MCM's entry runs after the record changed.
    EXPECT_EQ(g_previous.hotkeyWhenCalled, c.hotkeyAfter);
    EXPECT_EQ(lw::settings::Settings().iQuickUseHotkey, c.hotkeyAfter);
    auto file = lw_test::ReadFileIfPresent("Data/MCM/Settings/Lanternwick.ini");
    if (c.fileAfter) {
      ASSERT_TRUE(file.has_value());
      EXPECT_EQ(*file, c.fileAfter);
    } else {
      // The streamed *file is evaluated only when the check fails, which is when the optional
      // holds a value.
      EXPECT_FALSE(file.has_value()) << *file;
    }
  }

 private:
  lw_test::TempDir folder_{"lw-mcm"};
  fs::path previousDir_;
};

const char* kMod = "Lanternwick";
const char* kId = "Lanternwick_SetQuickUseHotkey";

TEST_F(McmKeybindHooks, EveryArgumentLayout) {
  // Set and remap act on two exactly matching names followed by two Ints. Clear acts on the two
  // names, or on two Ints whose key equals the current hotkey: with 48 stored, key 48 gives 0 and
  // key 49 changes nothing. The value type counts as much as the value, so 48 sent as a Number or
  // UInt is ignored.
  const Case cases[] = {
      {"set 48",
       Hook::kSet,
       0,
       {Text(kMod), Text(kId), Int(48), Int(0)},
       48,
       "[Settings]\r\niQuickUseHotkey=48\r\n"},
      {"set with movie strings",
       Hook::kSet,
       0,
       {Managed(kMod), Managed(kId), Int(57), Int(2)},
       57,
       "[Settings]\r\niQuickUseHotkey=57\r\n"},
      {"remap like set",
       Hook::kRemap,
       48,
       {Text(kMod), Text(kId), Int(49), Int(0)},
       49,
       "[Settings]\r\niQuickUseHotkey=49\r\n"},
      {"set a negative code",
       Hook::kSet,
       0,
       {Text(kMod), Text(kId), Int(-1), Int(0)},
       -1,
       "[Settings]\r\niQuickUseHotkey=-1\r\n"},
      {"key code as a Number",
       Hook::kSet,
       0,
       {Text(kMod), Text(kId), Number(48.0), Int(0)},
       0,
       nullptr},
      {"key code as a UInt", Hook::kSet, 0, {Text(kMod), Text(kId), UInt(48), Int(0)}, 0, nullptr},
      {"modifiers as a Number",
       Hook::kSet,
       0,
       {Text(kMod), Text(kId), Int(48), Number(0)},
       0,
       nullptr},
      {"three arguments", Hook::kSet, 0, {Text(kMod), Text(kId), Int(48)}, 0, nullptr},
      {"another mod", Hook::kSet, 5, {Text("OtherMod"), Text(kId), Int(48), Int(0)}, 5, nullptr},
      {"another keybind",
       Hook::kRemap,
       5,
       {Text(kMod), Text("Other_Key"), Int(48), Int(0)},
       5,
       nullptr},
      {"names differ in case",
       Hook::kSet,
       5,
       {Text("lanternwick"), Text(kId), Int(48), Int(0)},
       5,
       nullptr},
      {"mod name is an Int", Hook::kSet, 5, {Int(1), Text(kId), Int(48), Int(0)}, 5, nullptr},
      {"clear by id",
       Hook::kClear,
       48,
       {Text(kMod), Text(kId)},
       0,
       "[Settings]\r\niQuickUseHotkey=0\r\n"},
      {"clear by id, movie strings",
       Hook::kClear,
       48,
       {Managed(kMod), Managed(kId)},
       0,
       "[Settings]\r\niQuickUseHotkey=0\r\n"},
      {"clear by key 48",
       Hook::kClear,
       48,
       {Int(48), Int(0)},
       0,
       "[Settings]\r\niQuickUseHotkey=0\r\n"},
      {"clear by key 49", Hook::kClear, 48, {Int(49), Int(0)}, 48, nullptr},
      {"clear by key as Numbers", Hook::kClear, 48, {Number(48), Number(0)}, 48, nullptr},
      {"clear another mod's keybind", Hook::kClear, 48, {Text("OtherMod"), Text(kId)}, 48, nullptr},
      {"clear with one argument", Hook::kClear, 48, {Int(48)}, 48, nullptr},
      {"clear with no arguments", Hook::kClear, 48, {}, 48, nullptr},
  };
  for (const Case& c : cases) Run(c);
}

TEST_F(McmKeybindHooks, WithoutMcmsFolderOnlyTheRecordChanges) {
  // With no settings folder the hook must not create one. The new key is kept in memory, the call
  // is still forwarded, and Data stays absent.
  fs::remove_all("Data");
  lw::settings::Settings().iQuickUseHotkey = 0;
  GFxValue values[4];
  lw::widget::SetString(values[0], kMod);
  lw::widget::SetString(values[1], kId);
  lw::widget::SetInt(values[2], 48);
  lw::widget::SetInt(values[3], 0);
  GFxValue result;
  KeybindArgs args{&result, nullptr, nullptr, nullptr, values, 4};
  g_previous = {};
  lw::settings::SetKeybindHook(nullptr, &args);
  EXPECT_EQ(lw::settings::Settings().iQuickUseHotkey, 48);
  EXPECT_EQ(g_previous.calls, 1);
  EXPECT_FALSE(fs::exists("Data"));
}

}  // namespace

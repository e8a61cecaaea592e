#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "events/mcm_keybind_hooks.h"
#include "events/quick_container_hook.h"
#include "events/quick_use_hooks.h"
#include "game/abi.h"
#include "patch/memory_ops.h"
#include "patch/trampoline.h"
#include "plugin/install_hooks.h"
#include "settings/settings.h"
#include "test_files.h"

namespace {
namespace fs = std::filesystem;

// An address space with no free byte below the image.
class FullAddressSpace : public lw::patch::MemoryOps {
 public:
  int queries = 0;
  std::uintptr_t ImageBase() override { return 0x140000000; }
  bool QueryRegion(std::uintptr_t, lw::platform::RegionInfo* info) override {
    ++queries;
    *info = {0x10000, 0x140000000 - 0x10000, lw::platform::kMemCommit};
    return true;
  }
  void* AllocateAt(std::uintptr_t, std::size_t) override {
    ADD_FAILURE() << "nothing is free";
    return nullptr;
  }
  void Release(void*, std::size_t) override {}
  bool Protect(std::uintptr_t, std::size_t, std::uint32_t, std::uint32_t*) override {
    ADD_FAILURE() << "no hook may be installed";
    return false;
  }
  std::uint32_t LastError() override { return 0; }
};

TEST(InstallHooks, WithoutTrampolineReadsSettingsThenStopsBeforeAnyHook) {
  const fs::path previous = fs::current_path();
  lw_test::TempDir folder("lw-install");
  fs::current_path(folder.path());
  fs::create_directories("Data/MCM/Settings");
  // The scale fails to convert: the read says so, and the install goes on.
  lw_test::WriteFile("Data/MCM/Settings/Lanternwick.ini",
                     "[Settings]\niQuickUseHotkey=57\nfCrosshairItemCardScale=x\n");

  FullAddressSpace space;
  lw::patch::BranchTrampoline trampoline(space);
  lw::settings::Settings().iQuickUseHotkey = 0;
  testing::internal::CaptureStdout();
  // Any hook site resolution would scan an image that is not there and throw.
  EXPECT_NO_THROW(lw::patch::InstallHooks(trampoline));
  std::vector<std::string> log = lw_test::Lines(testing::internal::GetCapturedStdout());

  EXPECT_EQ(lw::settings::Settings().iQuickUseHotkey, 57);
  EXPECT_EQ(space.queries, 1);
  EXPECT_EQ(trampoline.m_base, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{
                     "settings: fCrosshairItemCardScale: invalid stof argument",
                     "couldn't allocate trampoline, no free space before image",
                     "couldn't create branch trampoline. this is fatal. skipping remainder of "
                     "init process.",
                 }));
  EXPECT_EQ(lw::events::g_quickContainerSelectionPrevious.Address(), 0u);
  EXPECT_EQ(lw::events::g_quickUseShouldHandleEventPrevious.Address(), 0u);
  EXPECT_EQ(lw::events::g_quickUseOnButtonEventPrevious.Address(), 0u);
  EXPECT_EQ(lw::settings::g_createFunctionPrevious.Address(), 0u);
  EXPECT_FALSE(fs::exists("Data/F4SE"));  // no resolution, so no address cache written

  fs::current_path(previous);
}

// An address space whose query fails at once.
class UnanswerableAddressSpace : public lw::patch::MemoryOps {
 public:
  std::uintptr_t ImageBase() override { return 0x140000000; }
  bool QueryRegion(std::uintptr_t, lw::platform::RegionInfo*) override { return false; }
  void* AllocateAt(std::uintptr_t, std::size_t) override {
    ADD_FAILURE() << "nothing was found free";
    return nullptr;
  }
  void Release(void*, std::size_t) override {}
  bool Protect(std::uintptr_t, std::size_t, std::uint32_t, std::uint32_t*) override {
    ADD_FAILURE() << "no hook may be installed";
    return false;
  }
  std::uint32_t LastError() override { return 0x57; }
};

TEST(InstallHooks, AFailedAddressQueryGivesBothLinesAndNoHook) {
  const fs::path previous = fs::current_path();
  lw_test::TempDir folder("lw-install-query");
  fs::current_path(folder.path());
  UnanswerableAddressSpace space;
  lw::patch::BranchTrampoline trampoline(space);
  testing::internal::CaptureStdout();
  EXPECT_NO_THROW(lw::patch::InstallHooks(trampoline));
  EXPECT_EQ(lw_test::Lines(testing::internal::GetCapturedStdout()),
            (std::vector<std::string>{
                "VirtualQuery failed: 00000057",
                "couldn't create branch trampoline. this is fatal. skipping remainder of init "
                "process.",
            }));
  EXPECT_EQ(trampoline.m_base, nullptr);
  EXPECT_EQ(lw::settings::g_createFunctionPrevious.Address(), 0u);
  fs::current_path(previous);
}

// The settings file can't be written back: a folder stands where it belongs.
// The read gives the defaults, the write-back changes nothing and says
// nothing, and the record keeps what it had.
TEST(Settings, AFileThatCannotBeWrittenBackIsLeftAlone) {
  const fs::path previous = fs::current_path();
  lw_test::TempDir folder("lw-settings-folder");
  fs::current_path(folder.path());
  fs::create_directories("Data/MCM/Settings/Lanternwick.ini");
  lw::settings::Settings().iQuickUseHotkey = 7;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(lw::settings::LoadSettings());
  lw::settings::WriteQuickUseHotkey(57);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(lw::settings::Settings().iQuickUseHotkey, 0) << "the default, read from nothing";
  EXPECT_TRUE(fs::is_directory("Data/MCM/Settings/Lanternwick.ini"));
  EXPECT_TRUE(fs::is_empty("Data/MCM/Settings/Lanternwick.ini"));
  fs::current_path(previous);
}

// The replaced game functions, standing in for the game's.
struct Seen {
  void* args[4] = {};
  int calls = 0;
};
Seen g_seen;

std::uint64_t LW_GAMECALL GameSelection(void* element) {
  g_seen = {{element}, g_seen.calls + 1};
  return 0x1122334455667788;
}
bool LW_GAMECALL GameShouldHandle(void* handler, void* event) {
  g_seen = {{handler, event}, g_seen.calls + 1};
  return true;
}
void* LW_GAMECALL GameCreateFunction(void* root, void* out, void* handler, void* userData) {
  g_seen = {{root, out, handler, userData}, g_seen.calls + 1};
  return out;
}

template <class Fn>
std::uintptr_t AddressOf(Fn* function) {
  return reinterpret_cast<std::uintptr_t>(function);
}

// Objects the hooks may read fields of: zero everywhere, so no hook finds a
// reason to do more than pass the call on.
struct alignas(16) Blank {
  unsigned char bytes[0x800] = {};
};

TEST(HookHandlers, CallTheReplacedGameFunctionWithTheSameArgumentsAndAnswerItsResult) {
  Blank element, handler, root, out;
  lw::events::g_quickContainerSelectionPrevious.Set(AddressOf(&GameSelection), 0);
  lw::events::g_quickUseShouldHandleEventPrevious.Set(AddressOf(&GameShouldHandle));
  lw::settings::g_createFunctionPrevious.Set(AddressOf(&GameCreateFunction));

  g_seen = {};
  EXPECT_EQ(lw::events::QuickContainerSelectionHook(&element), 0x1122334455667788u);
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.args[0], &element);

  // The game accepting the event is the answer, whatever the plugin thinks of it.
  Blank event;
  g_seen = {};
  EXPECT_TRUE(lw::events::QuickUseShouldHandleEventHook(&handler, &event));
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.args[0], &handler);
  EXPECT_EQ(g_seen.args[1], &event);

  // No handler: nothing to look at, only the game's function runs.
  g_seen = {};
  int userData = 0;
  EXPECT_EQ(lw::settings::CreateFunctionHook(&root, &out, nullptr, &userData), &out);
  EXPECT_EQ(g_seen.calls, 1);
  const void* expected[4] = {&root, &out, nullptr, &userData};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g_seen.args[i], expected[i]) << i;

  lw::events::g_quickContainerSelectionPrevious.Set(0, 0);
  lw::events::g_quickUseShouldHandleEventPrevious.Set(0);
  lw::settings::g_createFunctionPrevious.Set(0);
}

}  // namespace

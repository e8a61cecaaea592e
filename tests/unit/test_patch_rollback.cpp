// Patching the five hook places over a made-up game: everything patched is
// undone when anything throws after the first patch, and a table entry that
// can't be made writable is logged and left alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "events/crosshair_hooks.h"
#include "events/mcm_keybind_hooks.h"
#include "events/quick_container_hook.h"
#include "events/quick_use_hooks.h"
#include "patch/memory_ops.h"
#include "patch/trampoline.h"
#include "plugin/install_hooks.h"
#include "test_files.h"

namespace {

// The trampoline's 64 KB, then the "image": two call sites and three tables.
constexpr std::size_t kBlock = 0x10000;
// Block 0 receives the trampoline, block 1 holds the two calls and block 2 the three tables.
// Keeping them in one array puts the stubs within reach of a 32-bit call displacement.
alignas(0x10000) unsigned char g_arena[3 * kBlock];

constexpr std::size_t kEnterSite = kBlock + 0x100;
constexpr std::size_t kLeaveSite = kBlock + 0x110;
// The tables start 0x400 bytes apart. Each is filled with 64 entries of 8 bytes, 0x200 in all, so
// they don't overlap.
constexpr std::size_t kQuickContainerTable = 2 * kBlock;
constexpr std::size_t kInputHandlerTable = 2 * kBlock + 0x400;
constexpr std::size_t kMovieRootTable = 2 * kBlock + 0x800;

std::uintptr_t At(std::size_t offset) { return reinterpret_cast<std::uintptr_t>(g_arena + offset); }

std::uintptr_t Entry(std::size_t table, std::size_t slot) { return At(table) + 8 * slot; }

// Copies the bytes because some addresses read here, such as At(6), are not aligned for a 64-bit
// value.
std::uintptr_t Read64(std::uintptr_t address) {
  std::uintptr_t value;
  std::memcpy(&value, reinterpret_cast<const void*>(address), sizeof value);
  return value;
}

// Fills the game part afresh: E8 calls at the sites, tables of distinct entries.
void MakeGame() {
  // This also wipes block 0, so no stub from an earlier run can satisfy a check.
  std::memset(g_arena, 0, sizeof g_arena);
  for (std::size_t site : {kEnterSite, kLeaveSite}) {
    const unsigned char call[5] = {0xE8, 0x10, 0x20, 0x00, 0x00};
    std::memcpy(g_arena + site, call, sizeof call);
  }
  for (std::size_t table : {kQuickContainerTable, kInputHandlerTable, kMovieRootTable})
    for (std::size_t slot = 0; slot < 64; ++slot) {
      // Each entry encodes its table and slot: slot 4 of the first table holds 0x7000020004. The
      // tests only compare these values and never call them.
      std::uintptr_t entry = 0x7000000000 + table + slot;
      std::memcpy(g_arena + table + 8 * slot, &entry, sizeof entry);
    }
}

// Copies blocks 1 and 2 only. The trampoline's block is left out, so stub bytes there don't count
// as a change to the game.
std::vector<unsigned char> Game() { return {g_arena + kBlock, g_arena + sizeof g_arena}; }

// Free space right below the image; Protect throws at one chosen call, or
// refuses one chosen address.
class ScriptedMemory : public lw::patch::MemoryOps {
 public:
  int protects = 0;
  int throwAt = 0;            // 1-based; 0: never
  std::uintptr_t refuse = 0;  // Protect answers false for it
  std::uintptr_t ImageBase() override { return At(kBlock); }
  // Whatever address is asked about, the answer is block 0, free and ending exactly where the
  // image begins.
  bool QueryRegion(std::uintptr_t, lw::platform::RegionInfo* info) override {
    info->base = At(0);
    info->size = kBlock;
    info->state = lw::platform::kMemFree;
    return true;
  }
  // Only the start of block 0 can be allocated, which makes the trampoline's base predictable.
  void* AllocateAt(std::uintptr_t address, std::size_t) override {
    return address == At(0) ? g_arena : nullptr;
  }
  // The memory is the static arena, so there is nothing to give back.
  void Release(void*, std::size_t) override {}
  bool Protect(std::uintptr_t address, std::size_t, std::uint32_t,
               std::uint32_t* oldProtection) override {
    // The count goes up before the comparison, so the first call is 1 and a throwAt of 0 never
    // matches. Equality lets just one call throw; later ones, including any made while undoing, go
    // through.
    if (++protects == throwAt) throw std::runtime_error("injected");
    if (address == refuse) return false;
    *oldProtection = lw::platform::kPageReadWrite;
    return true;
  }
  // The skipped-hook message is expected to show this code as 00000005.
  std::uint32_t LastError() override { return 5; }
};

lw::patch::HookSiteAddresses Sites() {
  return {At(kEnterSite), At(kLeaveSite), At(kQuickContainerTable), At(kInputHandlerTable),
          At(kMovieRootTable)};
}

// The addresses are combined with OR, so the result is 0 only when all four saved entries are
// empty.
std::uintptr_t SavedEntries() {
  return lw::events::g_quickContainerSelectionPrevious.Address() |
         lw::events::g_quickUseShouldHandleEventPrevious.Address() |
         lw::events::g_quickUseOnButtonEventPrevious.Address() |
         lw::settings::g_createFunctionPrevious.Address();
}

// The saved entries are globals that outlive a test, so each test clears them when it is done.
void ClearSavedEntries() {
  lw::events::g_quickContainerSelectionPrevious.Set(0, 0);
  lw::events::g_quickUseShouldHandleEventPrevious.Set(0);
  lw::events::g_quickUseOnButtonEventPrevious.Set(0);
  lw::settings::g_createFunctionPrevious.Set(0);
}

template <class Fn>
std::uintptr_t AddressOf(Fn* function) {
  return reinterpret_cast<std::uintptr_t>(function);
}

TEST(PatchHookSites, PatchesTheTwoCallsAndFourEntries) {
  MakeGame();
  ScriptedMemory memory;
  lw::patch::BranchTrampoline trampoline(memory);
  trampoline.ReserveBelowImage();
  ASSERT_EQ(trampoline.m_base, g_arena);
  lw::patch::PatchHookSites(Sites(), trampoline);

  // Two stubs of 14 bytes each. The target address fills the last 8 bytes of a stub, which is why
  // it is read at offsets 6 and 14 + 6 below.
  EXPECT_EQ(trampoline.used, 28u);
  for (std::size_t site : {kEnterSite, kLeaveSite}) {
    EXPECT_EQ(g_arena[site], 0xE8);
    std::int32_t displacement;
    std::memcpy(&displacement, g_arena + site + 1, 4);
    // A call's displacement counts from the end of its 5 bytes. The enter site is at offset
    // 0x10100, so reaching the stub at offset 0 takes -0x10105.
    std::uintptr_t stub = At(site) + 5 + static_cast<std::intptr_t>(displacement);
    EXPECT_EQ(stub, At(site == kEnterSite ? 0 : 14));
  }
  EXPECT_EQ(Read64(At(6)), AddressOf(&lw::events::CrosshairRefEnterHook));
  EXPECT_EQ(Read64(At(14 + 6)), AddressOf(&lw::events::CrosshairRefLeaveHook));
  EXPECT_EQ(Read64(Entry(kQuickContainerTable, 4)),
            AddressOf(&lw::events::QuickContainerSelectionHook));
  EXPECT_EQ(Read64(Entry(kInputHandlerTable, 1)),
            AddressOf(&lw::events::QuickUseShouldHandleEventHook));
  EXPECT_EQ(Read64(Entry(kInputHandlerTable, 8)),
            AddressOf(&lw::events::QuickUseOnButtonEventHook));
  EXPECT_EQ(Read64(Entry(kMovieRootTable, 48)), AddressOf(&lw::settings::CreateFunctionHook));
  // The saved address has to be the entry the table held before, since that is what the hook
  // forwards to.
  EXPECT_EQ(lw::events::g_quickContainerSelectionPrevious.Address(),
            0x7000000000 + kQuickContainerTable + 4);
  EXPECT_EQ(lw::settings::g_createFunctionPrevious.Address(), 0x7000000000 + kMovieRootTable + 48);
  // Two calls per place: writable, then the old protection back.
  EXPECT_EQ(memory.protects, 12);
  ClearSavedEntries();
}

TEST(PatchHookSites, AnythingThrownAfterTheFirstPatchUndoesEveryPatch) {
  // Each of the twelve protection calls in turn throws: before, between and
  // after the writes of every place.
  for (int throwAt = 1; throwAt <= 12; ++throwAt) {
    // The game and the trampoline are built anew for each pass, so every throw meets the same
    // starting state.
    MakeGame();
    const std::vector<unsigned char> before = Game();
    ScriptedMemory memory;
    // An odd number throws before its place is written, an even one after. At 1 nothing has been
    // patched yet; at 12 all six places have been written.
    memory.throwAt = throwAt;
    lw::patch::BranchTrampoline trampoline(memory);
    trampoline.ReserveBelowImage();
    EXPECT_THROW(lw::patch::PatchHookSites(Sites(), trampoline), std::runtime_error) << throwAt;
    EXPECT_TRUE(Game() == before) << "the game's bytes are as before, throw at " << throwAt;
    // Undoing also returns the stub space, so the trampoline counts as unused again.
    EXPECT_EQ(trampoline.used, 0u) << throwAt;
    EXPECT_EQ(SavedEntries(), 0u) << throwAt;
    ClearSavedEntries();
  }
}

TEST(PatchHookSites, AnEntryThatCannotBeMadeWritableIsLoggedAndLeftAlone) {
  MakeGame();
  ScriptedMemory memory;
  // Only this exact address is refused, so the other five places are patched as usual.
  memory.refuse = Entry(kMovieRootTable, 48);
  lw::patch::BranchTrampoline trampoline(memory);
  trampoline.ReserveBelowImage();
  testing::internal::CaptureStdout();
  lw::patch::PatchHookSites(Sites(), trampoline);
  const std::vector<std::string> log = lw_test::Lines(testing::internal::GetCapturedStdout());

  char expected[160];
  std::snprintf(expected, sizeof expected,
                "couldn't make entry 48 of the GFxMovieRoot table at %016llX writable (00000005), "
                "hook skipped",
                static_cast<unsigned long long>(Entry(kMovieRootTable, 48)));
  // Comparing the whole output shows that the refusal logs this one line and nothing else.
  EXPECT_EQ(log, std::vector<std::string>{expected});
  EXPECT_EQ(Read64(Entry(kMovieRootTable, 48)), 0x7000000000 + kMovieRootTable + 48);
  // A skipped hook must leave no saved entry behind, just as its table slot keeps the old value.
  EXPECT_EQ(lw::settings::g_createFunctionPrevious.Address(), 0u);
  // The others went in.
  EXPECT_EQ(Read64(Entry(kInputHandlerTable, 8)),
            AddressOf(&lw::events::QuickUseOnButtonEventHook));
  // Table entries take no stub, so the skipped one leaves the two call stubs and their 28 bytes as
  // they were.
  EXPECT_EQ(trampoline.used, 28u);
  ClearSavedEntries();
}

}  // namespace

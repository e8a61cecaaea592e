#include "plugin/install_hooks.h"

#include <array>
#include <cstdint>
#include <span>

#include "address/resolve_context.h"
#include "address/resolver.h"
#include "events/crosshair_hooks.h"
#include "events/mcm_keybind_hooks.h"
#include "events/quick_container_hook.h"
#include "events/quick_use_hooks.h"
#include "log/log.h"
#include "patch/hook_sites.h"
#include "patch/patch_journal.h"
#include "patch/trampoline.h"
#include "settings/settings.h"

namespace lw::patch {
namespace {

constexpr std::int32_t kQuickContainerSelectionSlot = 4;
constexpr std::int32_t kShouldHandleEventSlot = 1;
constexpr std::int32_t kOnButtonEventSlot = 8;
constexpr std::int32_t kCreateFunctionSlot = 48;

// The entries each table's cached address must hold code at: the ones replaced.
constexpr std::int32_t kQuickContainerSlots[] = {kQuickContainerSelectionSlot};
constexpr std::int32_t kInputHandlerSlots[] = {kShouldHandleEventSlot, kOnButtonEventSlot};
constexpr std::int32_t kMovieRootSlots[] = {kCreateFunctionSlot};

address::CacheRule RuleForSite(std::size_t index) {
  address::CacheRule rule;
  switch (index) {
    case 0:
    case 1:
      rule.place = address::CachedPlace::kCode;  // and the pattern begins at the site
      break;
    case 2:
      rule.place = address::CachedPlace::kData;
      rule.tableSlots = kQuickContainerSlots;
      break;
    case 3:
      rule.place = address::CachedPlace::kData;
      rule.tableSlots = kInputHandlerSlots;
      break;
    default:
      rule.place = address::CachedPlace::kData;
      rule.tableSlots = kMovieRootSlots;
      break;
  }
  return rule;
}

template <class Fn>
std::uintptr_t AddressOf(Fn* function) {
  return reinterpret_cast<std::uintptr_t>(function);
}

void CallHook(PatchJournal& journal, BranchTrampoline& trampoline, std::uintptr_t site,
              std::uintptr_t handler) {
  journal.Save(site, 5);
  if (!trampoline.InstallCallHook(site, handler)) journal.DropLast();
}

// Swaps one entry and answers what it held (0 when it was left alone).
std::uintptr_t TableHook(PatchJournal& journal, MemoryOps& memory, const char* tableName,
                         std::uintptr_t table, std::int32_t slot, std::uintptr_t handler) {
  const std::uintptr_t entry = table + sizeof(std::uintptr_t) * static_cast<std::uintptr_t>(slot);
  journal.Save(entry, sizeof(std::uintptr_t));
  std::uintptr_t previous = 0;
  if (!SwapTableEntry(tableName, table, static_cast<std::size_t>(slot), handler, memory, &previous))
    journal.DropLast();
  return previous;
}

void ClearSavedEntries() noexcept {
  events::g_quickContainerSelectionPrevious.Set(0, 0);
  events::g_quickUseShouldHandleEventPrevious.Set(0);
  events::g_quickUseOnButtonEventPrevious.Set(0);
  settings::g_createFunctionPrevious.Set(0);
}

}  // namespace

HookSiteAddresses ResolveHookSites() {
  return ResolveHookSitesIn(address::ProcessResolverContext());
}

HookSiteAddresses ResolveHookSitesIn(const address::ResolverContext& context) {
  // Each site is held apart from those before it: two sites never share an
  // address, so a cached value repeating an earlier one is found again.
  std::array<std::uintptr_t, std::size(kHookSites)> found{};
  for (std::size_t i = 0; i < found.size(); ++i) {
    const HookSite& site = kHookSites[i];
    address::CacheRule rule = RuleForSite(i);
    rule.distinctFrom = std::span<const std::uintptr_t>(found.data(), i);
    found[i] = address::ResolveAddressIn(context, rule, nullptr, {}, site.pattern, site.offset,
                                         site.displacementOffset, site.instructionLength);
  }
  return HookSiteAddresses{found[0], found[1], found[2], found[3], found[4]};
}

void PatchHookSites(const HookSiteAddresses& sites, BranchTrampoline& trampoline) {
  MemoryOps& memory = trampoline.Memory();
  PatchJournal journal(memory);
  const std::size_t stubsBefore = trampoline.used;
  try {
    CallHook(journal, trampoline, sites.enterSite, AddressOf(&events::CrosshairRefEnterHook));
    CallHook(journal, trampoline, sites.leaveSite, AddressOf(&events::CrosshairRefLeaveHook));

    events::g_quickContainerSelectionPrevious.Set(
        TableHook(journal, memory, "HUDQuickContainer", sites.quickContainerTable,
                  kQuickContainerSelectionSlot, AddressOf(&events::QuickContainerSelectionHook)),
        0);
    events::g_quickUseShouldHandleEventPrevious.Set(
        TableHook(journal, memory, "QuickContainerInputHandler", sites.inputHandlerTable,
                  kShouldHandleEventSlot, AddressOf(&events::QuickUseShouldHandleEventHook)));
    events::g_quickUseOnButtonEventPrevious.Set(
        TableHook(journal, memory, "QuickContainerInputHandler", sites.inputHandlerTable,
                  kOnButtonEventSlot, AddressOf(&events::QuickUseOnButtonEventHook)));
    settings::g_createFunctionPrevious.Set(TableHook(journal, memory, "GFxMovieRoot",
                                                     sites.movieRootTable, kCreateFunctionSlot,
                                                     AddressOf(&settings::CreateFunctionHook)));
  } catch (...) {
    // The load is about to answer false and F4SE unloads the plugin then:
    // no call site or table entry may be left leading into it.
    journal.UndoAll();
    trampoline.used = stubsBefore;
    ClearSavedEntries();
    throw;
  }
}

void InstallHooks() { InstallHooks(Trampoline()); }

void InstallHooks(BranchTrampoline& trampoline) {
  // A scale that fails to convert is logged by the read; the rest of the
  // record is usable, so the hooks go in regardless.
  settings::LoadSettings();

  if (!trampoline.m_base) trampoline.ReserveBelowImage();
  if (!trampoline.m_base) {
    LogMessage(
        "couldn't create branch trampoline. this is fatal. skipping remainder of init process.");
    return;
  }

  // Every site is known before the first is patched: a site that can't be
  // found leaves the game as it was.
  const HookSiteAddresses sites = ResolveHookSites();
  PatchHookSites(sites, trampoline);
}

std::span<const address::LaterSignature> HookSiteSignatures() {
  static const auto signatures = [] {
    std::array<address::LaterSignature, std::size(kHookSites)> s{};
    for (std::size_t i = 0; i < s.size(); ++i)
      s[i] = {kHookSites[i].pattern, kHookSites[i].offset, kHookSites[i].displacementOffset,
              kHookSites[i].instructionLength};
    return s;
  }();
  return signatures;
}

}  // namespace lw::patch

#include "plugin/install_hooks.h"

#include <array>
#include <cstdint>
#include <span>

#include "address/cache_session.h"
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

HookSiteAddresses ResolveHookSitesIn(const address::ResolverContext& given) {
  if (!given.session) {
    // On its own: the section is read once for the five and written once.
    address::CacheSession session(given);
    address::ResolverContext context = given;
    context.session = &session;
    try {
      HookSiteAddresses sites = ResolveHookSitesIn(context);
      session.Finish();
      return sites;
    } catch (...) {
      session.Finish();
      throw;
    }
  }
  // The two call sites are their own sites: the pattern begins at the call.
  // The three tables are read from the constructor code their sites hold.
  std::array<std::uintptr_t, std::size(kHookSites)> found{};
  for (std::size_t i = 0; i < found.size(); ++i) {
    const HookSite& site = kHookSites[i];
    found[i] = address::ResolveAddressIn(given, nullptr, {}, site.pattern, site.offset,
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
  InstallHooksIn(address::ProcessResolverContext(), trampoline);
}

void InstallHooksIn(const address::ResolverContext& context, BranchTrampoline& trampoline) {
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
  const HookSiteAddresses sites = ResolveHookSitesIn(context);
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

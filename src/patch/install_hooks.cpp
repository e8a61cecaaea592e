/*
 * Patches the game at load: two call sites are redirected through the branch trampoline, and four
 * entries in three virtual tables are swapped for the plugin's handlers. Settings are loaded first
 * and the trampoline must have its memory before a call is hooked. The function a table entry held
 * before is stored in a global, through which its handler can call on to the game.
 */
#include "patch/install_hooks.h"

#include <array>
#include <cstdint>

#include "address/resolver.h"
#include "events/crosshair_hooks.h"
#include "events/quick_container_hook.h"
#include "events/quick_use_hooks.h"
#include "patch/hook_sites.h"
#include "patch/trampoline.h"
#include "plugin/log.h"
#include "settings/mcm_keybind_hooks.h"
#include "settings/settings.h"

namespace lw::patch {
namespace {

// Slots are indexes, not byte offsets: Entry multiplies by the pointer size, so slot 48 lies 384
// bytes into a table of 8-byte pointers.
constexpr std::size_t kQuickContainerSelectionSlot = 4;
constexpr std::size_t kShouldHandleEventSlot = 1;
constexpr std::size_t kOnButtonEventSlot = 8;
constexpr std::size_t kCreateFunctionSlot = 48;

std::uintptr_t Resolve(const HookSite& site) {
  return address::ResolveAddress(nullptr, {}, site.pattern, site.offset, site.displacementOffset,
                                 site.instructionLength);
}

std::uintptr_t Entry(std::uintptr_t table, std::size_t slot) {
  return table + slot * sizeof(std::uintptr_t);
}

template <class Fn>
std::uintptr_t AddressOf(Fn* function) {
  return reinterpret_cast<std::uintptr_t>(function);
}

}  // namespace

void InstallHooks() { InstallHooks(Trampoline()); }

void InstallHooks(BranchTrampoline& trampoline) {
  // A scale that fails to convert is logged by the read; the rest of the
  // record is usable, so the hooks go in regardless.
  settings::LoadSettings();

  // A trampoline that already has its memory is used as it is; otherwise the second test tells
  // whether the reservation worked.
  if (!trampoline.m_base) trampoline.ReserveBelowImage();
  if (!trampoline.m_base) {
    LogMessage(
        "couldn't create branch trampoline. this is fatal. skipping remainder of init process.");
    return;
  }

  trampoline.InstallCallHook(Resolve(kHookSites[0]), AddressOf(&events::CrosshairRefEnterHook));
  trampoline.InstallCallHook(Resolve(kHookSites[1]), AddressOf(&events::CrosshairRefLeaveHook));

  const std::uintptr_t quickContainerTable = Resolve(kHookSites[2]);
  // The old address is known only once the swap returns, so the handler can run for an instant
  // before it is stored; PreviousEntry::CallAt covers that gap by returning an empty result. The 0
  // is the object adjustment.
  events::g_quickContainerSelectionPrevious.Set(
      SwapTableEntry(Entry(quickContainerTable, kQuickContainerSelectionSlot),
                     AddressOf(&events::QuickContainerSelectionHook)),
      0);

  // Both input entries belong to the same table, so it is resolved once.
  const std::uintptr_t inputHandlerTable = Resolve(kHookSites[3]);
  events::g_quickUseShouldHandleEventPrevious.Set(
      SwapTableEntry(Entry(inputHandlerTable, kShouldHandleEventSlot),
                     AddressOf(&events::QuickUseShouldHandleEventHook)));
  events::g_quickUseOnButtonEventPrevious.Set(SwapTableEntry(
      Entry(inputHandlerTable, kOnButtonEventSlot), AddressOf(&events::QuickUseOnButtonEventHook)));

  const std::uintptr_t movieRootTable = Resolve(kHookSites[4]);
  settings::g_createFunctionPrevious.Set(SwapTableEntry(Entry(movieRootTable, kCreateFunctionSlot),
                                                        AddressOf(&settings::CreateFunctionHook)));
}

std::span<const address::LaterSignature> HookSiteSignatures() {
  // The array is static because the returned span only points into it. It is built from kHookSites
  // on the first call, which keeps the two lists in the same order.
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

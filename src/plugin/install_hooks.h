#pragma once
// The load step that patches the game: settings first, then the trampoline,
// then the five hook sites, all resolved before the first is patched.
#include <cstdint>
#include <span>

#include "address/entry_table.h"

namespace lw::address {
struct ResolverContext;
}

namespace lw::patch {

class BranchTrampoline;
class MemoryOps;

// The five places, in install order.
struct HookSiteAddresses {
  std::uintptr_t enterSite = 0;            // the rollover update's call of UpdateElements
  std::uintptr_t leaveSite = 0;            // its call of ClearElements
  std::uintptr_t quickContainerTable = 0;  // the quick-container HUD element's table
  std::uintptr_t inputHandlerTable = 0;    // the quick-container input handler's table
  std::uintptr_t movieRootTable = 0;       // the movie root's table
};

// Throws lw::address::no_result_exception when a hook site can't be found;
// nothing is patched then. Returns with no hook installed when the trampoline
// can't be created. Anything thrown once patching has begun undoes every
// patch made (the game's bytes and protections back as they were) before it
// leaves.
void InstallHooks();
// The same with a given trampoline in place of the plugin's own; the patches
// go through the trampoline's memory services.
void InstallHooks(BranchTrampoline& trampoline);
// The same with the sites resolved against a given context (the load step's,
// which reads the cache file once for the rows and the sites).
void InstallHooksIn(const address::ResolverContext& context, BranchTrampoline& trampoline);

// Resolves the five sites in order, each derived again from where its
// pattern matched.
HookSiteAddresses ResolveHookSites();
// The same against a given context (tests, fuzzing).
HookSiteAddresses ResolveHookSitesIn(const address::ResolverContext& context);

// Patches the five places. When anything throws, every patch made is undone,
// the stubs handed back and the saved previous entries cleared, and the
// exception goes on.
void PatchHookSites(const HookSiteAddresses& sites, BranchTrampoline& trampoline);

// The five hook sites' signatures, in install order, for the entry-point
// table's one pass over the image: a cold start finds them with the rows,
// and InstallHooks then resolves each from the match memo.
std::span<const address::LaterSignature> HookSiteSignatures();

}  // namespace lw::patch

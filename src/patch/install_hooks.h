#pragma once
// The load step that patches the game: settings first, then the trampoline,
// then the five hook sites in order.
#include <span>

#include "address/entry_table.h"

namespace lw::patch {

class BranchTrampoline;

// Throws lw::address::no_result_exception when a hook site can't be found;
// the hooks before it stay installed. Returns with no hook installed when
// the trampoline can't be created.
void InstallHooks();
// The same with a given trampoline in place of the plugin's own.
void InstallHooks(BranchTrampoline& trampoline);

// The five hook sites' signatures, in install order, for the entry-point
// table's one pass over the image: a cold start finds them with the rows,
// and InstallHooks then resolves each from the match memo.
std::span<const address::LaterSignature> HookSiteSignatures();

}  // namespace lw::patch

#pragma once
// MCM keybind sync. Entry 48 (CreateFunction) of the game's movie-root class
// sees every native function registered in any movie; the first handler of
// each of MCM's three keybind classes gets its class's call entry (entry 1 of
// its virtual table) replaced, so that a keybind change made in MCM's menu
// reaches the quick-use hotkey at once. MCM's handler then runs unchanged.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "game/abi.h"
#include "patch/previous_entry.h"
#include "settings/mcm_names.h"
#include "widget/function_handler.h"

namespace lw::settings {

inline constexpr std::size_t kHandlerCallSlot = 1;

using KeybindArgs = widget::GFxFunctionHandler::Args;
using KeybindHook = void*(LW_GAMECALL*)(void* handler, KeybindArgs* args) noexcept;

extern patch::PreviousEntry g_createFunctionPrevious;

// One of MCM's classes: patched at most once per process. The flag is set
// even when the swap failed, so a class whose table can't be written is not
// tried again.
struct KeybindClass {
  const char* typeName;  // as the run-time type record names it
  KeybindHook replacement;
  std::atomic<bool> patched;
  patch::PreviousEntry previous;
};

// SetKeybind, ClearKeybind, RemapKeybind: the order they are tested in.
inline constexpr std::size_t kKeybindClassCount = 3;
KeybindClass* KeybindClasses() noexcept;

// Takes the movie root's entry 48 (CreateFunction): every native function a
// movie registers passes here first. Expects the handler's first word to be
// its virtual table, with MSVC's type record in the slot before it; a handler
// whose record is missing or broken (ours, the game's, junk before the
// table) is only passed on. A class whose entry 1 can't be made writable is
// logged once and left alone. Answers what the game's CreateFunction answers
// for the same arguments.
void* LW_GAMECALL CreateFunctionHook(void* movieRoot, void* outValue, void* handler,
                                     void* userData) noexcept;

// Entry 1 (GFxFunctionHandler::Invoke) of MCM's three classes. Each reads
// the call's arguments (kinds masked with 0x8F, texts through the movie's
// indirection), syncs the hotkey when the call is for the plugin's keybind,
// then calls MCM's own entry with exactly what MCM sent and answers what it
// answers. A call of another layout or for another keybind changes nothing.
// set and remap: (String mod, String id, Int key code, Int modifiers).
void* LW_GAMECALL SetKeybindHook(void* handler, KeybindArgs* args) noexcept;
void* LW_GAMECALL RemapKeybindHook(void* handler, KeybindArgs* args) noexcept;
// clear: (String mod, String id), or (Int key code, Int modifiers) by key.
void* LW_GAMECALL ClearKeybindHook(void* handler, KeybindArgs* args) noexcept;

}  // namespace lw::settings

/*
 * Keeps the quick-use hotkey in step with keybind changes made through MCM. CreateFunctionHook
 * recognises MCM's handlers by type name as they are registered and swaps the call entry in their
 * class's table. From then on the three keybind hooks read each call's arguments, store a matching
 * change through SetHotkey and pass the call on to the entry they replaced.
 */
#include "events/mcm_keybind_hooks.h"

#include <cstring>

#include "game/rtti.h"
#include "log/log.h"
#include "patch/trampoline.h"
#include "settings/settings.h"
#include "widget/gfx_value.h"

namespace lw::settings {
namespace {

using widget::GFxKind;
using widget::GFxValue;

// The order is fixed: SetClass, ClearClass and RemapClass below pick their entries by index.
constinit KeybindClass g_keybindClasses[kKeybindClassCount] = {
    {"class ScaleformMCM::SetKeybind", &SetKeybindHook, {false}, {}},
    {"class ScaleformMCM::ClearKeybind", &ClearKeybindHook, {false}, {}},
    {"class ScaleformMCM::RemapKeybind", &RemapKeybindHook, {false}, {}},
};

KeybindClass& SetClass() { return g_keybindClasses[0]; }
KeybindClass& ClearClass() { return g_keybindClasses[1]; }
KeybindClass& RemapClass() { return g_keybindClasses[2]; }

bool AllPatched() {
  for (const KeybindClass& c : g_keybindClasses)
    if (!c.patched.load(std::memory_order_acquire)) return false;
  return true;
}

// The table belongs to the class, not to one handler, so a single swap catches the calls of all
// its handlers. With 8-byte pointers and a table at 0x1000, the entry replaced is at 0x1008.
void Patch(KeybindClass& keybindClass, void* handler) {
  std::uintptr_t table = 0;
  std::memcpy(&table, handler, sizeof table);  // readable: the type query read it
  const std::uintptr_t entry = table + kHandlerCallSlot * sizeof(std::uintptr_t);
  const std::uintptr_t previous =
      patch::SwapTableEntry(entry, reinterpret_cast<std::uintptr_t>(keybindClass.replacement));
  keybindClass.previous.Set(previous);
  // Stored last with release order, so a thread that loads true with acquire also sees previous
  // set.
  keybindClass.patched.store(true, std::memory_order_release);
  if (previous == 0)
    LogMessage(
        "couldn't replace the call entry of %s; MCM's changes to its keybinds reach the "
        "hotkey only when the settings file is read again",
        keybindClass.typeName);
}

bool IsKind(const GFxValue& value, GFxKind kind) { return value.Kind() == kind; }

bool TextIs(const GFxValue& value, const char* expected) {
  const char* text = widget::GetStringText(value);
  return text && std::strcmp(text, expected) == 0;
}

bool IsOurKeybind(const GFxValue& mod, const GFxValue& id) {
  return IsKind(mod, GFxKind::kString) && IsKind(id, GFxKind::kString) &&
         TextIs(mod, kMcmModName) && TextIs(id, kQuickUseKeybindId);
}

// The record first, then the file, which follows only where MCM's folder is.
void SetHotkey(std::int32_t hotkey) {
  Settings().iQuickUseHotkey = hotkey;
  WriteQuickUseHotkey(hotkey);
}

// Anything but (String, String, Int, Int) for the plugin's own keybind is ignored. The modifiers'
// kind is checked to recognise the layout, but their value is not kept: the hotkey is the key code
// alone.
void SyncSetOrRemap(const KeybindArgs* args) {
  if (!args || args->argumentCount < 4 || !args->arguments) return;
  const GFxValue* a = args->arguments;
  if (!IsOurKeybind(a[0], a[1])) return;
  if (!IsKind(a[2], GFxKind::kInt) || !IsKind(a[3], GFxKind::kInt)) return;
  SetHotkey(widget::GetInt(a[2]));
}

// The kinds of the first two arguments tell the two layouts apart. By key, only the key code is
// compared: with the hotkey at 45, a call with (45, 0) sets it to 0, and one with (46, 0) leaves
// it.
void SyncClear(const KeybindArgs* args) {
  if (!args || args->argumentCount < 2 || !args->arguments) return;
  const GFxValue* a = args->arguments;
  if (IsOurKeybind(a[0], a[1])) {
    SetHotkey(0);
    return;
  }
  if (IsKind(a[0], GFxKind::kInt) && IsKind(a[1], GFxKind::kInt) &&
      widget::GetInt(a[0]) == Settings().iQuickUseHotkey.Load())
    SetHotkey(0);
}

}  // namespace

constinit patch::PreviousEntry g_createFunctionPrevious;

KeybindClass* KeybindClasses() noexcept { return g_keybindClasses; }

void* LW_GAMECALL CreateFunctionHook(void* movieRoot, void* outValue, void* handler,
                                     void* userData) noexcept {
  // Once all three are patched, this is the whole cost.
  if (handler && !AllPatched()) {
    char typeName[game::kTypeNameCapacity];
    if (game::ReadTypeName(handler, typeName, sizeof typeName)) {
      for (KeybindClass& keybindClass : g_keybindClasses) {
        // A second swap would read back our own hook as the previous entry, and the hook would
        // then call itself without end.
        if (keybindClass.patched.load(std::memory_order_acquire)) continue;
        if (std::strcmp(typeName, keybindClass.typeName) != 0) continue;
        Patch(keybindClass, handler);
        break;  // a handler has one class
      }
    }
  }
  return g_createFunctionPrevious.Call<void*>(movieRoot, outValue, handler, userData);
}

void* LW_GAMECALL SetKeybindHook(void* handler, KeybindArgs* args) noexcept {
  SyncSetOrRemap(args);
  // Each hook must go through its own class's previous entry, since the three classes replace
  // different functions.
  return SetClass().previous.Call<void*>(handler, args);
}

void* LW_GAMECALL RemapKeybindHook(void* handler, KeybindArgs* args) noexcept {
  SyncSetOrRemap(args);
  return RemapClass().previous.Call<void*>(handler, args);
}

void* LW_GAMECALL ClearKeybindHook(void* handler, KeybindArgs* args) noexcept {
  SyncClear(args);
  return ClearClass().previous.Call<void*>(handler, args);
}

}  // namespace lw::settings

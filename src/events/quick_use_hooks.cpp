/*
 * Both hooks turn an event's device and key into one input code and compare it with the configured
 * hotkey. The should-handle hook lets the game's function answer first and tests the hotkey itself
 * only when that says no, holding the handler's own lock. The button hook sends a hotkey event to
 * QuickUse, which holds the quick-container lock while UseSelection plays or reads the selected
 * form and PickUpItem then takes it. Use has to come before taking, because the selection is read
 * from the list that the taking changes. Other button events go on to the game's function.
 */
#include "events/quick_use_hooks.h"

#include <cstddef>
#include <cstdint>

#include "address/entry_points.h"
#include "events/game_reference.h"
#include "events/input_code.h"
#include "events/quick_container_lock.h"
#include "events/quick_selection.h"
#include "game/field.h"
#include "game/vcall.h"
#include "settings/settings.h"
#include "widget/game_string.h"
#include "widget/heap.h"

namespace lw::events {

// constinit sets both records at load time, so no later static initialiser can reset an entry that
// has already been saved.
constinit patch::PreviousEntry g_quickUseShouldHandleEventPrevious;
constinit patch::PreviousEntry g_quickUseOnButtonEventPrevious;

namespace {
// The input event.
using DeviceType = game::Field<std::uint32_t, 0x08>;
using EventNext = game::Field<std::uintptr_t, 0x10>;
using KeyCode = game::Field<std::uint32_t, 0x30>;
using Value = game::Field<float, 0x38>;
using HeldTime = game::Field<float, 0x3C>;
constexpr std::size_t kControlNameSlot = 2;

// The quick-container input handler.
using HandlerActive = game::Field<std::uint8_t, 0x100>;
using HandlerLock = game::Member<0x108>;
using TakeUnderLock = game::Field<std::uint8_t, 0x281>;

using MenuModeFlags = game::Field<std::uint32_t, 0x1E0>;  // of the UI object
constexpr std::uint32_t kQuickContainerControl = 4;

// The forms and the player.
using FormType = game::Field<std::uint8_t, 0x1A>;
constexpr std::uint8_t kTypeBook = 30;
constexpr std::uint8_t kTypeHolotape = 50;
using HolotapeKind = game::Field<std::uint8_t, 0x100>;
using BookDescription = game::Member<0xE8>;
using BookFlags = game::Field<std::uint8_t, 0x170>;
constexpr std::uint8_t kBookRead = 0x08;
constexpr std::uint8_t kSkillBook = 0x10;
using PlayerHolotape = game::Field<void*, 0xA40>;
constexpr std::size_t kPlayerSceneSlot = 140;
using SceneFloat = game::Field<float, 0x6C>;
using Scene70 = game::Member<0x70>;
using SceneA0 = game::Member<0xA0>;

// Exact comparisons: NaN equals nothing.
bool IsFirstPress(void* event) {
  // A key kept down is accepted once: value 1.0 with held time 0 passes, value 1.0 with held time
  // 0.25 does not.
  return Value::Read(event) == 1.0f && HeldTime::Read(event) == 0.0f;
}

std::uint32_t InputCodeOf(void* event) {
  return MapInputCode(DeviceType::Read(event), KeyCode::Read(event));
}

// The setting is loaded on each call, so a changed hotkey counts from the next comparison on.
bool IsHotkey(std::uint32_t code) {
  return code == static_cast<std::uint32_t>(settings::Settings().iQuickUseHotkey.Load());
}

// The caller holds the handler's lock. The control check comes last, so the input layers are asked
// only about a first press of the hotkey that passed the other tests.
bool HotkeyAccepted(void* handler, void* event, std::uint32_t code) {
  void* ui = ep::g_ui.Get();
  if (ui == nullptr || MenuModeFlags::Read(ui) != 0) return false;
  if (HandlerActive::Read(handler) == 0) return false;
  if (ep::HUDQuickContainerDataModel::IsDisabled(handler)) return false;
  if (!IsHotkey(code) || !IsFirstPress(event)) return false;
  return ep::InputLayerManager::IsFirstControlEnabled(ep::g_inputLayerMgr.Get(),
                                                      kQuickContainerControl);
}

// Kind 1 and kinds from 4 up play through the player, the others through the Pip-Boy. Either way
// the running holotape is stopped before the player's holotape field is overwritten.
void PlayHolotape(void* player, void* holotape) {
  const std::uint8_t kind = HolotapeKind::Read(holotape);
  if (kind == 1 || kind > 3) {
    ep::PlayerCharacter::StopPlayHolotape(player, nullptr);
    PlayerHolotape::Write(player, holotape);
    ep::PlayerCharacter::PlayHolotape(player, holotape);
    return;
  }
  // Kinds 0, 2 and 3 play in the Pip-Boy, which may not exist yet.
  void* pipboy = ep::g_pipboyManager.Get();
  // Leaving before the stop keeps the current holotape playing and the player's field unchanged;
  // QuickUse still goes on to take the item.
  if (pipboy == nullptr) return;
  ep::PlayerCharacter::StopPlayHolotape(player, nullptr);
  PlayerHolotape::Write(player, holotape);
  ep::PipboyManager::PlayHolotape(pipboy, holotape, false);
}

void ReadBook(void* player, void* book, void* stack) {
  // Both null checks return before the text buffer exists, so these exits have nothing to release.
  if (stack == nullptr) return;
  void* extraDataList = StackExtraDataList(stack);
  if (extraDataList == nullptr) return;
  widget::HeapTextBuffer description;
  // Flags 0x10 (unread skill book) skip the reading; 0x18 (already read) and 0x00 (ordinary book)
  // go through it.
  const std::uint8_t flags = BookFlags::Read(book);
  // An unread skill book is only taken: reading it is the game's menu's business.
  if ((flags & kBookRead) != 0 || (flags & kSkillBook) == 0) {
    ep::TESDescription::Get(BookDescription::Ptr(book), &description, nullptr);
    // Without a scene object there is nothing to read the book in.
    if (void* scene = game::VCall<void*>(player, kPlayerSceneSlot))
      ep::ReadBook(&description, extraDataList, nullptr, book, SceneA0::Ptr(scene),
                   Scene70::Ptr(scene), SceneFloat::Read(scene), false);
  }
  // Reached with or without a reading, so the text buffer is given back on each path after its
  // declaration.
  description.Release();
}

// Under the lock, inside the scope record.
void UseSelection(void* hudDataModel) {
  const std::uint32_t mode = hud::Mode::Read(hudDataModel);
  // Returning here, or at a failed check below, only skips the use: QuickUse takes the item all
  // the same.
  if (mode != 0 && mode != 6) return;
  QuickSelection selection;
  if (!ReadQuickSelection(hudDataModel, selection)) return;
  void* player = ep::g_player.Get();
  if (player == nullptr) return;
  const std::uint8_t type = FormType::Read(selection.form);
  if (type == kTypeHolotape) PlayHolotape(player, selection.form);
  if (type == kTypeBook) ReadBook(player, selection.form, selection.stack);
}

// The container reference serves only to show that the handle still resolves. It is released after
// the use and before the taking.
void QuickUse(void* hudDataModel) {
  void* container = nullptr;
  ep::LookupREFRByHandle(hud::ContainerHandle::Ptr(hudDataModel), &container);
  // Nothing to take from: the press is dropped.
  if (container == nullptr) return;

  // Held until after PickUpItem, so the entry that was used cannot change before it is taken. No
  // path returns in between, which would leave the lock taken.
  LockQuickContainer();
  alignas(8) unsigned char scope[8] = {};
  ep::IncTLSRef(scope, true, 0);
  UseSelection(hudDataModel);
  ep::DecTLSRef(scope);
  ReleaseGameReference(container);
  // Taking is the game's, still under the lock, so no card reads a list mid-change.
  ep::HUDQuickContainerDataModel::PickUpItem(hud::QuickContainerModel::Ptr(hudDataModel));
  ReleaseQuickContainer();
}

// Game strings are pooled, so equal text means the same entry and comparing pointers is enough.
// The scoped string keeps its entry alive during the comparison.
bool IsTakeItemControl(void* event) {
  auto* name = game::VCall<const widget::BSFixedString*>(event, kControlNameSlot);
  widget::ScopedGameString takeItem("QCTakeItem");
  return name != nullptr && name->entry == takeItem.Get().entry;
}
}  // namespace

bool LW_GAMECALL QuickUseShouldHandleEventHook(void* handler, void* event) noexcept {
  if (g_quickUseShouldHandleEventPrevious.Call<bool>(handler, event)) return true;
  // An event with a non-zero field at 0x10 is never accepted as the hotkey, though the game's own
  // yes above still stands.
  if (EventNext::Read(event) != 0) return false;
  const std::uint32_t code = InputCodeOf(event);
  void* lock = HandlerLock::Ptr(handler);
  ep::SimpleLock::LockThis(lock);
  const bool accepted = HotkeyAccepted(handler, event, code);
  ep::SimpleLock::ReleaseThis(lock);
  return accepted;
}

void LW_GAMECALL QuickUseOnButtonEventHook(void* handler, void* event) noexcept {
  const std::uint32_t code = InputCodeOf(event);
  if (IsHotkey(code)) {
    // Without a data model the hotkey event falls through and is handled like any other button.
    if (void* hudDataModel = ep::g_HUDDataModel.Get()) {
      QuickUse(hudDataModel);
      return;
    }
  }
  // Matches the release after a hold: value 0 with held time 0.4 takes the lock, while value 1
  // (still down) goes to the game without it.
  const bool takeAfterHold = IsTakeItemControl(event) && TakeUnderLock::Read(handler) != 0 &&
                             Value::Read(event) == 0.0f && HeldTime::Read(event) > 0.0f;
  if (!takeAfterHold) {
    g_quickUseOnButtonEventPrevious.Call<void>(handler, event);
    return;
  }
  LockQuickContainer();
  g_quickUseOnButtonEventPrevious.Call<void>(handler, event);
  ReleaseQuickContainer();
}

}  // namespace lw::events

/*
 * Sends the HUD movie the card of the stack selected in the quick container, or a leave message
 * when nothing is selected. The hook runs before the game's own function and always ends by
 * calling it. In between, SendEnterOrLeave decides which message applies, holds the container and
 * the lock, and SendSelection reads the stack and builds the card.
 */
#include "events/quick_container_hook.h"

#include "address/entry_points.h"
#include "events/game_reference.h"
#include "events/quick_container_lock.h"
#include "events/quick_selection.h"
#include "game/field.h"
#include "itemcard/item_card.h"
#include "widget/game_string.h"
#include "widget/gfx_value.h"
#include "widget/menu_lookup.h"
#include "widget/movie_root.h"

namespace lw::events {

constinit patch::PreviousMemberFunction g_quickContainerSelectionPrevious;

namespace {
// The element's view of its selection.
using Active = game::Field<std::uint8_t, 0x7D0>;
using HasSelection = game::Field<std::uint8_t, 0x7C8>;
using SelectionIndex = game::Field<std::int32_t, 0x7B8>;
using ItemCount = game::Field<std::uint32_t, 0x790>;

const widget::BSFixedString& HudMenuName() {
  static const widget::KeptGameString hudMenu("HUDMenu");
  return hudMenu.Get();
}

// Under the lock: the card of the selected stack, or nothing.
void SendSelection(void* hudDataModel) {
  QuickSelection selection;
  // Without a readable stack no message goes out, not even a leave.
  if (!ReadQuickSelection(hudDataModel, selection) || selection.stack == nullptr) return;
  widget::GFxMovieRoot* root = widget::GetHUDMovieRoot(HudMenuName());
  if (root == nullptr) return;

  widget::ValueArray<2> arguments;
  widget::GFxValue& rows = arguments.At<0>();
  widget::GFxValue& card = arguments.At<1>();
  widget::CreateArray(root, rows);
  widget::CreateObject(root, card, nullptr, nullptr, 0);
  itemcard::BuildItemCard(root, &rows, &card, selection.form, StackExtraDataList(selection.stack),
                          StackCount(selection.stack));
  widget::Invoke(root, "root.LanternwickLoader.content.onQuickContainerEnter", nullptr,
                 arguments.Data(), arguments.Size());
}

// A selection counts only with its flag set, an index of 0 or more, a non-empty list and a data
// model. Index 0 with an item count of 0 is therefore a leave.
void SendEnterOrLeave(void* element) {
  // Called for its side effect: the string is created here on first use, before the lock is taken,
  // and SendSelection then finds it ready.
  HudMenuName();
  void* hudDataModel = ep::g_HUDDataModel.Get();
  const bool selected = HasSelection::Read(element) != 0 && SelectionIndex::Read(element) >= 0 &&
                        ItemCount::Read(element) != 0 && hudDataModel != nullptr;
  if (!selected) {
    if (widget::GFxMovieRoot* root = widget::GetHUDMovieRoot(HudMenuName()))
      widget::Invoke(root, "root.LanternwickLoader.content.onQuickContainerLeave", nullptr, nullptr,
                     0);
    return;
  }

  // The container is held only while its selection is read.
  void* container = nullptr;
  // A successful lookup hands over one count, which keeps the container alive until the release
  // below. A failed one returns before the lock is taken, with nothing to undo.
  ep::LookupREFRByHandle(hud::ContainerHandle::Ptr(hudDataModel), &container);
  if (container == nullptr) return;

  LockQuickContainer();
  alignas(8) unsigned char scope[8] = {};
  // DecTLSRef must get these same 8 bytes back. SendSelection's early returns all lead back here,
  // so the count, the scope and the lock are given up on every path.
  ep::IncTLSRef(scope, true, 0);
  SendSelection(hudDataModel);
  ReleaseGameReference(container);
  ep::DecTLSRef(scope);
  ReleaseQuickContainer();
}
}  // namespace

std::uint64_t LW_GAMECALL QuickContainerSelectionHook(void* element) noexcept {
  // An inactive element sends neither message, but the game's function still runs.
  if (Active::Read(element) != 0) SendEnterOrLeave(element);
  return g_quickContainerSelectionPrevious.Call<std::uint64_t>(element);
}

}  // namespace lw::events

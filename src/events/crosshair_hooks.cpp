/*
 * Shows the item card of the crosshair's target in the HUD movie and tells the movie when the
 * target is gone. Entering runs the game's update, then resolves the target's handle to a counted
 * reference, builds the card and sends it. Leaving sends its message first and ends with the
 * game's own call, whose result it answers even when there is no HUD movie.
 */
#include "events/crosshair_hooks.h"

#include "address/entry_points.h"
#include "events/game_reference.h"
#include "itemcard/item_card.h"
#include "widget/game_string.h"
#include "widget/gfx_value.h"
#include "widget/menu_lookup.h"
#include "widget/movie_root.h"

namespace lw::events {

void LW_GAMECALL CrosshairRefEnterHook(void* rollover, void* target) noexcept {
  // The game's rollover is refreshed first, whatever follows.
  ep::HUDRollover::UpdateElements(rollover, target);

  static const widget::KeptGameString hudMenu("HUDMenu");
  widget::GFxMovieRoot* root = widget::GetHUDMovieRoot(hudMenu.Get());
  if (root == nullptr) return;

  void* viewCaster = ep::g_viewCasterUpdateEventSource.Get();
  if (viewCaster == nullptr) return;
  std::uint32_t handle = 0;
  ep::ViewCasterUpdateEventSource::GetCrosshairRefHandle(viewCaster, &handle);
  void* reference = nullptr;
  // Once past the null check the hook owns a count: a return added before the release would leak
  // it.
  ep::LookupREFRByHandle(&handle, &reference);
  // A stale handle: nothing to show, and nothing to take back either.
  if (reference == nullptr) return;

  widget::ValueArray<2> arguments;
  widget::GFxValue& rows = arguments.At<0>();
  widget::GFxValue& card = arguments.At<1>();
  widget::CreateArray(root, rows);
  widget::CreateObject(root, card, nullptr, nullptr, 0);
  // The last argument is the item count, fixed at 1 here.
  itemcard::BuildItemCard(root, &rows, &card, BaseFormOf(reference), ExtraDataListOf(reference), 1);
  widget::Invoke(root, "root.LanternwickLoader.content.onCrosshairRefEnter", nullptr,
                 arguments.Data(), arguments.Size());
  // Released last, since the form and extra data were read from the reference.
  ReleaseGameReference(reference);
}

std::uint64_t LW_GAMECALL CrosshairRefLeaveHook(void* rollover) noexcept {
  static const widget::KeptGameString hudMenu("HUDMenu");
  if (widget::GFxMovieRoot* root = widget::GetHUDMovieRoot(hudMenu.Get())) {
    widget::Invoke(root, "root.LanternwickLoader.content.onCrosshairRefLeave", nullptr, nullptr, 0);
  }
  return ep::HUDRollover::ClearElements(rollover);
}

}  // namespace lw::events

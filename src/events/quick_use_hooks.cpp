#include "events/quick_use_hooks.h"

namespace lw::events {

constinit patch::PreviousEntry g_quickUseShouldHandleEventPrevious;
constinit patch::PreviousEntry g_quickUseOnButtonEventPrevious;

bool LW_GAMECALL QuickUseShouldHandleEventHook(void* handler, void* event) noexcept {
  return g_quickUseShouldHandleEventPrevious.Call<bool>(handler, event);
}

void LW_GAMECALL QuickUseOnButtonEventHook(void* handler, void* event) noexcept {
  g_quickUseOnButtonEventPrevious.Call<void>(handler, event);
}

}  // namespace lw::events

#include "events/quick_container_hook.h"

namespace lw::events {

constinit patch::PreviousMemberFunction g_quickContainerSelectionPrevious;

std::uint64_t LW_GAMECALL QuickContainerSelectionHook(void* element) noexcept {
  return g_quickContainerSelectionPrevious.Call<std::uint64_t>(element);
}

}  // namespace lw::events

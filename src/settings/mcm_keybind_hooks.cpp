/*
 * Forwards an intercepted registration with its four arguments unchanged to the entry held in
 * g_createFunctionPrevious, and returns that entry's answer.
 */
#include "settings/mcm_keybind_hooks.h"

namespace lw::settings {

constinit patch::PreviousEntry g_createFunctionPrevious;

void* LW_GAMECALL CreateFunctionHook(void* movieRoot, void* outValue, void* handler,
                                     void* userData) noexcept {
  return g_createFunctionPrevious.Call<void*>(movieRoot, outValue, handler, userData);
}

}  // namespace lw::settings

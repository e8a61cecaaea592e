/*
 * Answers a handler's destructor call by returning the handler untouched.
 */
#include "widget/function_handler.h"

namespace lw::widget {

void* LW_GAMECALL KeepHandler(GFxFunctionHandler* self, unsigned int) noexcept { return self; }

}  // namespace lw::widget

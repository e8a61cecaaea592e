#pragma once
// Calling a plugin's native function handler as the movie does.
#include <vector>

#include "scaleform/object_model.h"

namespace sim {

// The arguments and `this` go in as managed values the movie owns; the
// result record starts Undefined. Afterwards the result is read into
// `result` and released by the movie, like the arguments. Answers false
// when the handler object is unusable (reported).
bool CallPluginHandler(Movie& movie, Node* function, Node* self, const std::vector<Value>& args,
                       Value* result);

}  // namespace sim

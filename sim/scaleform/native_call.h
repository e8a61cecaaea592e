#pragma once
// Calling a plugin's native function handler as the movie does.
#include <string>
#include <vector>

#include "scaleform/gfx_record.h"
#include "scaleform/object_model.h"

namespace sim {

// What a native call hands its handler: `this`, then the arguments, in one
// block of managed values the movie owns (`name` names them in reports), an
// Undefined result record, and the call record pointing into both. It stays
// put, since the call record points at its own members; the caller reads and
// releases the values after the call.
struct NativeCallBlock {
  NativeCallBlock(Movie& movie, const Value& self, const std::vector<Value>& args,
                  const std::string& name, void* userData);
  NativeCallBlock(const NativeCallBlock&) = delete;
  NativeCallBlock& operator=(const NativeCallBlock&) = delete;

  std::vector<GFxValueRecord> values;  // `this`, then the arguments
  GFxValueRecord result{};
  FunctionArgsRecord call{};
};

// The arguments and `this` go in as managed values the movie owns; the
// result record starts Undefined. Afterwards the result is read into
// `result` and released by the movie, like the arguments. Answers false
// when the handler object is unusable (reported).
bool CallPluginHandler(Movie& movie, Node* function, Node* self, const std::vector<Value>& args,
                       Value* result);

}  // namespace sim

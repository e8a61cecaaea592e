#pragma once
// Values as the transcript shows them, with their Scaleform kinds kept
// ({"kind": "UInt", "value": 640}), objects with their members in order and
// arrays with their elements; and values a scenario writes in the same form.
#include "scaleform/object_model.h"
#include "transcript/transcript.h"

namespace sim {

Json Expand(const Value& value);

// {"kind": ..., ...} as Expand writes it, or plain JSON: null, true, 12 (Int),
// 1.5 (Number), "text" (String), [...] (Array), {...} (Object). Throws for
// what it cannot read.
Value ValueFromJson(Movie& movie, const Json& json);

}  // namespace sim

#pragma once
// Shared by the world's fake game functions and virtual tables: the guard
// around each fake, the trace of calls, and the accounts that must balance
// after every event.
#include <map>
#include <string>
#include <utility>

#include "engine/text.h"
#include "world/fake_allocation.h"
#include "world/world.h"

namespace sim {

// A fake's body: the simulator's own allocations are kept out of the
// plugin's count, and nothing it throws reaches the plugin's frames.
template <class Body>
void Fake(const char* where, Body&& body) noexcept {
  FakeAllocationScope scope;
  Guarded(where, std::forward<Body>(body));
}

// With the world's "trace" on, each call becomes {"game": name, "args": [...]}.
bool Tracing();
void Trace(const char* name, Json args);
// An argument as a trace shows it: the object's id, or null.
Json Id(const void* address);

struct WorldAccounts {
  // Entry arrays the collectors handed out, until ReleaseSimpleColllector.
  std::map<const void*, std::string> collectorArrays;
  // The magnitude and duration CalcMagicEffect last gave each effect.
  std::map<const EffectRecord*, std::pair<float, float>> calculated;
};
// CheckWorldAfterEvent() (world/world_api.h) reports and settles them.
WorldAccounts& Accounts();

}  // namespace sim

#include "world/fake_allocation.h"

namespace sim {
namespace {
// A plain integer: reading it from an allocation hook must not allocate.
thread_local int t_depth = 0;
}  // namespace

FakeAllocationScope::FakeAllocationScope() noexcept { ++t_depth; }
FakeAllocationScope::~FakeAllocationScope() { --t_depth; }

bool InFakeAllocationScope() noexcept { return t_depth > 0; }

}  // namespace sim

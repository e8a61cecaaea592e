#pragma once
// Marks the simulated game's own work, so that a benchmark can count the heap
// allocations that the plugin's code makes and leave out the fakes'.
//
// Every fake game function opens a scope for its whole body. A benchmark that
// replaces the global allocation functions counts an allocation only while
// InFakeAllocationScope() is false:
//
//   void* operator new(std::size_t size) {
//     if (g_counting && !sim::InFakeAllocationScope()) ++g_pluginAllocations;
//     ...
//   }
//
// and turns g_counting on around the plugin's call (BuildItemCard, or the
// whole crosshair hook run through the game's rollover update). Scopes nest
// and belong to the thread that opened them; opening one never allocates.
namespace sim {

class FakeAllocationScope {
 public:
  FakeAllocationScope() noexcept;
  ~FakeAllocationScope();
  FakeAllocationScope(const FakeAllocationScope&) = delete;
  FakeAllocationScope& operator=(const FakeAllocationScope&) = delete;
};

bool InFakeAllocationScope() noexcept;

}  // namespace sim

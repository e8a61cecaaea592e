/*
 * Keeps the simulated world's call trace and the accounts that must balance once an event ends.
 * The fakes add to the shared accounts during an event; CheckWorldAfterEvent then reports what is
 * left over and resets it, so each event starts level. Tracing is off when no world exists.
 */
#include "engine/block_io.h"
#include "engine/report.h"
#include "world/layout.h"
#include "world/world_api.h"
#include "world/world_calls.h"

namespace sim {

bool Tracing() { return HaveWorld() && TheWorld().trace; }

void Trace(const char* name, Json args) {
  AddRecord(Json{{"game", name}, {"args", std::move(args)}});
}

Json Id(const void* address) {
  if (!address) return Json();
  return TheWorld().Describe(address);
}

WorldAccounts& Accounts() {
  static WorldAccounts accounts;
  return accounts;
}

void CheckWorldAfterEvent() {
  WorldAccounts& accounts = Accounts();
  for (auto& [array, what] : accounts.collectorArrays) {
    ReportFault("the plugin did not release a collector (ReleaseSimpleColllector): " + what);
    delete[] static_cast<const unsigned char*>(array);
  }
  accounts.collectorArrays.clear();
  accounts.calculated.clear();
  // The accounts are settled before this test because they outlive any world.
  if (!HaveWorld()) return;
  for (const auto& instance : TheWorld().Instances()) {
    if (instance->destroyed) continue;
    std::uint32_t count = Get<std::uint32_t>(instance->block, layout::kInstanceRefCount);
    if (count == instance->heldReferences) continue;
    // The counts are unsigned, so each branch subtracts the smaller: 3 counted against 2 held
    // reports 1 surplus.
    if (count > instance->heldReferences)
      ReportFault("instance data " + instance->label + " holds " +
                  std::to_string(count - instance->heldReferences) +
                  " reference(s) that nobody will drop");
    else
      ReportFault("instance data " + instance->label + " lost " +
                  std::to_string(instance->heldReferences - count) +
                  " reference(s) that the game holds");
    // Restoring the count keeps one imbalance from being reported again after the next event.
    Put(instance->block, layout::kInstanceRefCount, instance->heldReferences);
  }
}

}  // namespace sim

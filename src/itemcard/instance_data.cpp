/*
 * Chooses the instance data the card reads: the computed record if there is one, otherwise the
 * form's default. Only the computed one is counted down on release.
 */
#include "itemcard/instance_data.h"

#include <atomic>

#include "address/entry_points.h"
#include "game/vcall.h"

namespace lw::itemcard {

InstanceData::InstanceData(void* form, void* extraDataList) {
  void* extraInstance = ep::ExtraDataList::GetExtraInstanceData(extraDataList);
  ep::CalcInstanceData(&record_, form, extraInstance);
  effective_ = Computed() ? Computed() : game::VCall<void*>(form, form::kDefaultInstanceDataSlot);
}

void InstanceData::DropReference() {
  void* instance = record_.instanceData;
  if (instance == nullptr) return;
  // Cleared first, so a second call does nothing.
  record_.instanceData = nullptr;
  effective_ = nullptr;
  std::atomic_ref<std::uint32_t> count(*instance::RefCount::Ptr(instance));
  // fetch_sub answers the old count, so 1 means this was the last reference.
  if (count.fetch_sub(1) == 1) {
    game::VCall<void*>(instance, instance::kDestructorSlot, 1u);  // delete as well
  }
}

}  // namespace lw::itemcard

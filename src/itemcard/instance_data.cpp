#include "itemcard/instance_data.h"

#include <atomic>

#include "address/entry_points.h"
#include "game/vcall.h"

namespace lw::itemcard {

InstanceData::InstanceData(void* form, void* extraDataList) {
  void* extraInstance = ep::ExtraDataList::GetExtraInstanceData(extraDataList);
  ep::CalcInstanceData(&record_, form, extraInstance);
  computed_ = record_.instanceData;
  effective_ = computed_ ? computed_ : game::VCall<void*>(form, form::kDefaultInstanceDataSlot);
}

void InstanceData::DropReference() {
  void* instance = computed_;
  if (instance == nullptr) return;
  computed_ = nullptr;
  effective_ = nullptr;
  std::atomic_ref<std::uint32_t> count(*instance::RefCount::Ptr(instance));
  if (count.fetch_sub(1) == 1) {
    game::VCall<void*>(instance, instance::kDestructorSlot, 1u);  // delete as well
  }
}

}  // namespace lw::itemcard

#include "events/game_reference.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "game/field.h"
#include "game/vcall.h"

namespace lw::events {

namespace {
using BaseForm = game::Field<void*, 0xE0>;
using ExtraDataList = game::Field<void*, 0x100>;
// The counted part; its virtual slot 1 destroys the reference.
using CountedPart = game::Member<0x20>;
constexpr std::size_t kDestroySlot = 1;
// Only the low 10 bits are the count; the game keeps flags above them.
using RefCount = game::Field<std::uint32_t, 0x28>;
constexpr std::uint32_t kCountMask = 0x3FF;
}  // namespace

void* BaseFormOf(void* reference) noexcept { return BaseForm::Read(reference); }

void* ExtraDataListOf(void* reference) noexcept { return ExtraDataList::Read(reference); }

void ReleaseGameReference(void* reference) noexcept {
  std::atomic_ref<std::uint32_t> count(*RefCount::Ptr(reference));
  const std::uint32_t remaining = count.fetch_sub(1) - 1;
  if ((remaining & kCountMask) == 0) {
    void* counted = CountedPart::Ptr(reference);
    game::VCall<void>(counted, kDestroySlot);
  }
}

}  // namespace lw::events

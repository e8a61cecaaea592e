#include "events/quick_selection.h"

#include <cstddef>

#include "address/entry_points.h"

namespace lw::events {

namespace {
constexpr std::size_t kEntrySize = 32;
// The entry's stack-index list: a negative mode keeps its elements inline at
// 0x10, otherwise 0x10 points at them.
using StackIndexMode = game::Field<std::int32_t, 0x08>;
using StackIndexInline = game::Field<std::uint16_t, 0x10>;
using StackIndexPointer = game::Field<const std::uint16_t*, 0x10>;

using FirstStack = game::Field<void*, 0x08>;  // of an inventory item
using NextStack = game::Field<void*, 0x10>;
using StackExtra = game::Field<void*, 0x18>;
using StackItemCount = game::Field<std::uint32_t, 0x20>;

std::uint16_t StackIndexOf(const unsigned char* entry) {
  if (StackIndexMode::Read(entry) < 0) return StackIndexInline::Read(entry);
  const std::uint16_t* elements = StackIndexPointer::Read(entry);
  // A pointer list without elements has no first index; it picks the first stack.
  return elements ? *elements : 0;
}

void* StackAt(void* item, std::uint16_t index) {
  void* stack = FirstStack::Read(item);
  for (std::uint16_t i = 0; i < index && stack != nullptr; ++i) stack = NextStack::Read(stack);
  return stack;
}
}  // namespace

bool ReadQuickSelection(void* hudDataModel, QuickSelection& selection) noexcept {
  selection = QuickSelection{};
  const std::uint32_t count = hud::EntryCount::Read(hudDataModel);
  if (count == 0) return false;
  const std::int32_t index = hud::SelectedIndex::Read(hudDataModel);
  if (index < 0 || hud::Blocked::Read(hudDataModel) != 0 ||
      static_cast<std::uint32_t>(index) >= count)
    return false;
  unsigned char* entries = hud::Entries::Read(hudDataModel);
  if (entries == nullptr) return false;
  unsigned char* entry = entries + static_cast<std::size_t>(index) * kEntrySize;

  void* manager = ep::g_itemMenuDataMgr.Get();
  selection.form = ep::ItemMenuDataManager::GetSelectedForm(manager, entry);
  if (selection.form == nullptr) return false;
  // The game answers an item whenever it found a form; if it ever does not,
  // there is no stack to describe or use.
  selection.item = ep::ItemMenuDataManager::GetSelectedItem(manager, entry);
  if (selection.item == nullptr) return false;
  selection.stack = StackAt(selection.item, StackIndexOf(entry));
  return true;
}

void* StackExtraDataList(void* stack) noexcept { return StackExtra::Read(stack); }

std::uint32_t StackCount(void* stack) noexcept { return StackItemCount::Read(stack); }

}  // namespace lw::events

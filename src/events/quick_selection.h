#pragma once
// The quick container's selection as the HUD data model holds it: the
// selected entry, its form and inventory item, and the stack the entry's
// stack index picks. Read under the quick-container lock.
#include <cstdint>

#include "game/field.h"

namespace lw::events {

// The HUD data model (g_HUDDataModel).
namespace hud {
using QuickContainerModel = game::Member<0x38>;  // passed to PickUpItem
using ContainerHandle = game::Field<std::uint32_t, 0x108>;
using Mode = game::Field<std::uint32_t, 0x12C>;
using Entries = game::Field<unsigned char*, 0x248>;
using EntryCount = game::Field<std::uint32_t, 0x258>;
using Blocked = game::Field<std::uint8_t, 0x260>;
using SelectedIndex = game::Field<std::int32_t, 0x2AC>;
}  // namespace hud

struct QuickSelection {
  void* form = nullptr;
  void* item = nullptr;
  // Null when the stack index runs past the item's stacks.
  void* stack = nullptr;
};

// Fills the selection from the HUD data model; false when the list is empty,
// the index is out of range or blocked, or the game finds no form or item.
bool ReadQuickSelection(void* hudDataModel, QuickSelection& selection) noexcept;

// The stack's extra data list (may be null) and its item count.
void* StackExtraDataList(void* stack) noexcept;
std::uint32_t StackCount(void* stack) noexcept;

}  // namespace lw::events

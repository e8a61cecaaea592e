/*
 * Describes the game's virtual tables as constant data and turns a class and slot number into
 * text: a registry name for looking up the implementation, or a label for reports. Both texts rest
 * on SlotName, which decides whether the slot has a name of its own.
 */
#include "game/virtual_tables.h"

namespace sim {
namespace {

// The resource stream: the plugin's stream wrapper calls these through the
// addresses it reads from the table.
constexpr VirtualSlotName kStreamSlots[] = {{1, "IsValid"}, {2, "Seek"},  {4, "Unk_04"},
                                            {5, "Read"},    {6, "Write"}, {-1, nullptr}};
constexpr VirtualSlotName kQuickContainerSlots[] = {{4, "UpdateSelection"}, {-1, nullptr}};
constexpr VirtualSlotName kInputHandlerSlots[] = {
    {1, "ShouldHandleEvent"}, {8, "OnButtonEvent"}, {-1, nullptr}};
constexpr VirtualSlotName kMovieRootSlots[] = {{48, "CreateFunction"}, {-1, nullptr}};

}  // namespace

// Each named slot must lie below its class's slot count, as 48 does below 80 for GFxMovieRoot; the
// lookups below do not check this.
const GameClass kGameClasses[] = {
    {"BSResourceNiBinaryStream", 16, kStreamSlots, true},
    {"HUDQuickContainer", 32, kQuickContainerSlots, true},
    {"QuickContainerInputHandler", 16, kInputHandlerSlots, true},
    {"GFxMovieRoot", 80, kMovieRootSlots, true},
};
const std::size_t kGameClassCount = sizeof kGameClasses / sizeof kGameClasses[0];

const GameClass* FindGameClass(const std::string& name) {
  for (const GameClass& gameClass : kGameClasses)
    if (name == gameClass.name) return &gameClass;
  return nullptr;
}

const char* SlotName(const GameClass& gameClass, std::size_t slot) {
  // The null name ends the list, so a list without that last entry would be read past its end.
  for (const VirtualSlotName* named = gameClass.named; named->name; ++named)
    if (static_cast<std::size_t>(named->slot) == slot) return named->name;
  return nullptr;
}

// For HUDQuickContainer, slot 4 gives "HUDQuickContainer::UpdateSelection" and slot 5, which has
// no name, gives "HUDQuickContainer[5]".
std::string SlotFunctionName(const GameClass& gameClass, std::size_t slot) {
  if (const char* name = SlotName(gameClass, slot))
    return std::string(gameClass.name) + "::" + name;
  return std::string(gameClass.name) + "[" + std::to_string(slot) + "]";
}

std::string SlotLabel(const GameClass& gameClass, std::size_t slot) {
  std::string label = std::string(gameClass.name) + " slot " + std::to_string(slot);
  if (const char* name = SlotName(gameClass, slot)) label += std::string(" (") + name + ")";
  return label;
}

}  // namespace sim

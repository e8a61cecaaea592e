#pragma once
// Where the game keeps the quick container: the HUD data model's fields, the
// quick-container element's flags, the input handler and its events, the
// inventory items and stacks, and the player's fields the quick use touches.
#include <cstddef>
#include <cstdint>

namespace sim::quick_layout {

// The HUD data model (g_HUDDataModel).
constexpr std::size_t kHudQuickModel = 0x38;        // passed to PickUpItem by address
constexpr std::size_t kHudContainerHandle = 0x108;  // u32
constexpr std::size_t kHudMode = 0x12C;             // u32
constexpr std::size_t kHudEntries = 0x248;          // pointer to 32-byte entries
constexpr std::size_t kHudEntryCount = 0x258;       // u32
constexpr std::size_t kHudBlocked = 0x260;          // u8
constexpr std::size_t kHudSelected = 0x2AC;         // i32
constexpr std::size_t kHudBlockSize = 0x300;

// One entry of the list.
constexpr std::size_t kEntrySize = 32;
constexpr std::size_t kEntryIndexMode = 0x08;  // i32: negative keeps the list inline
constexpr std::size_t kEntryIndexList = 0x10;  // inline u16 elements, or a pointer to them

// Inventory items and their stacks.
constexpr std::size_t kItemFirstStack = 0x08;
constexpr std::size_t kItemBlockSize = 0x18;
constexpr std::size_t kStackNext = 0x10;
constexpr std::size_t kStackExtra = 0x18;
constexpr std::size_t kStackCount = 0x20;  // u32
constexpr std::size_t kStackBlockSize = 0x28;

// The quick-container HUD element, whose slot 4 the game calls.
constexpr std::size_t kElementItemCount = 0x790;     // u32
constexpr std::size_t kElementIndex = 0x7B8;         // i32
constexpr std::size_t kElementHasSelection = 0x7C8;  // u8
constexpr std::size_t kElementActive = 0x7D0;        // u8
constexpr std::size_t kElementBlockSize = 0x800;
constexpr std::size_t kElementSlot = 4;

// The quick-container input handler and its input events.
constexpr std::size_t kHandlerActive = 0x100;         // u8
constexpr std::size_t kHandlerLock = 0x108;           // the handler's own lock
constexpr std::size_t kHandlerTakeUnderLock = 0x281;  // u8
constexpr std::size_t kHandlerBlockSize = 0x300;
constexpr std::size_t kHandlerShouldHandleSlot = 1;
constexpr std::size_t kHandlerButtonSlot = 8;
constexpr std::size_t kEventDevice = 0x08;   // u32
constexpr std::size_t kEventNext = 0x10;     // pointer-sized
constexpr std::size_t kEventControl = 0x28;  // the control name, a pooled string
constexpr std::size_t kEventKeyCode = 0x30;  // u32
constexpr std::size_t kEventValue = 0x38;    // float
constexpr std::size_t kEventHeld = 0x3C;     // float
constexpr std::size_t kEventBlockSize = 0x48;
constexpr std::size_t kEventControlSlot = 2;

// The UI object's menu-mode word the hotkey must find zero.
constexpr std::size_t kUiMenuMode = 0x1E0;  // u32

// The player and its scene object.
constexpr std::size_t kPlayerHolotape = 0xA40;
constexpr std::size_t kPlayerSceneSlot = 140;
constexpr std::size_t kPlayerTableSlots = 160;
constexpr std::size_t kSceneFloat = 0x6C;
constexpr std::size_t kScene70 = 0x70;
constexpr std::size_t kSceneA0 = 0xA0;
constexpr std::size_t kSceneBlockSize = 0x100;

}  // namespace sim::quick_layout

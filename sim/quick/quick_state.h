#pragma once
// The quick container of one game start: the HUD data model with its list of
// entries, the quick-container element the game updates through slot 4, the
// input handler the game offers input to through slots 1 and 8, the item menu
// data manager, the input layer manager, the Pip-Boy manager and the player's
// scene object. Every object is a block in the game's layout
// (quick/quick_layout.h); the records here say what the game's functions
// answer about them.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "transcript/transcript.h"

namespace sim {

struct FormRecord;
struct ExtraListRecord;
struct ReferenceRecord;

struct QuickStack {
  unsigned char* block = nullptr;
  ExtraListRecord* extra = nullptr;
};

struct QuickEntry {
  FormRecord* form = nullptr;      // null: the game finds no form for it
  bool hasItem = true;             // false: no inventory item for it
  unsigned char* item = nullptr;   // the inventory item block
  std::vector<QuickStack> stacks;  // in the item's order
  std::uint16_t stackIndex = 0;
  bool inlineIndex = true;                 // the stack-index list's storage
  unsigned char* indexElements = nullptr;  // pointer storage: the elements
};

// Which of the game's calls into the plugin is running on this thread.
enum class QuickCall { kNone, kSelection, kShouldHandle, kButton };

struct QuickState {
  bool open = false;
  unsigned char* hud = nullptr;
  unsigned char* element = nullptr;
  unsigned char* handler = nullptr;
  unsigned char* itemMenuManager = nullptr;
  unsigned char* inputLayerManager = nullptr;
  unsigned char* pipboyManager = nullptr;
  unsigned char* scene = nullptr;
  unsigned char* entriesBlock = nullptr;
  std::size_t entriesCapacity = 0;
  std::vector<QuickEntry> entries;
  ReferenceRecord* container = nullptr;

  // What the game's functions answer.
  bool disabled = false;        // HUDQuickContainerDataModel::IsDisabled
  bool controlEnabled = true;   // InputLayerManager::IsFirstControlEnabled(4)
  bool gameAccepts = true;      // the game's own should-handle, for events with a control
  bool hudPublished = true;     // g_HUDDataModel set
  bool pipboyPublished = true;  // g_pipboyManager set

  // The plugin's lock, once the plugin has first held one around a read.
  std::atomic<const void*> pluginLock{nullptr};
  // Set while PickUpItem changes the list.
  std::atomic<bool> changing{false};
  // Set while two threads run the plugin: the single-thread order checks stay off.
  std::atomic<bool> threaded{false};
  // PickUpItem calls, and the items they took.
  std::atomic<unsigned> takes{0}, taken{0};

  // Scope records IncTLSRef opened, per thread, innermost last.
  std::map<std::thread::id, std::vector<const void*>> scopes;
};

QuickState& Quick();
// A new game start: no quick container until a scenario opens one.
void ResetQuick();

// Opens (or reopens) the quick container of a container reference with the
// event's entries and options; throws std::runtime_error on a description it
// cannot build.
void OpenQuickContainer(const Json& event);
// Applies the options any quick-container event may carry (element flags,
// selection, blocking byte, mode, answers of the game's functions).
void ApplyQuickOptions(const Json& event);
// Rewrites the HUD data model's list from the entries.
void PublishQuickEntries();
// Sets the element's selection flags from the HUD data model's list, as the
// game's HUD update does.
void SyncElementWithList();
// Points the image's globals at the quick container's objects as the state says.
void PublishQuickGlobals();

// The game runs the element's slot 4, as its HUD update does.
void RunQuickContainerUpdate();
// The game offers an input event to the handler (slot 1) and, when accepted,
// hands it to the button slot (slot 8).
void RunQuickInput(const Json& event);

// Per-thread: which game call is running, and the order of what it did.
QuickCall CurrentQuickCall();
void NoteQuickStep(const char* step);

// The quick container's entry at the address the plugin passes, or null.
QuickEntry* QuickEntryAt(const void* entry);
// True when this thread holds the plugin's quick-container lock; the first
// lock the plugin holds that is not the game's becomes that lock.
bool HoldsQuickContainerLock();

// Reports scope records left open and settles them (after every event).
void CheckQuickAfterEvent();

// Two threads: one runs the element's slot 4 `rounds` times while the other
// hands the button slot `rounds` presses of the hotkey event described.
Json RunQuickThreads(int rounds, const Json& hotkey);

}  // namespace sim

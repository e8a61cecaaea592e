// The game's functions of the quick container, answering from its state:
// the selection, the take, the thread reference scope, the input handler's
// own functions, the holotape players and the book reader. Each records what
// a player would see happen, and checks that the plugin holds the locks the
// game's rules ask for.
#include <array>
#include <cstring>
#include <limits>
#include <set>
#include <utility>

#include "engine/block_io.h"
#include "engine/fake_mutex.h"
#include "engine/game_locks.h"
#include "engine/ms_abi.h"
#include "engine/report.h"
#include "engine/string_pool.h"
#include "game/game_functions.h"
#include "image/image_layout.h"
#include "quick/quick_calls.h"
#include "quick/quick_layout.h"
#include "quick/quick_state.h"
#include "reading/members.h"
#include "world/world.h"
#include "world/world_calls.h"

namespace sim {
namespace ql = quick_layout;

namespace {

// A null address becomes a JSON null, so records show "nothing" without asking the world to
// describe it.
Json IdOf(const void* address) {
  if (!address) return Json();
  return TheWorld().Describe(address);
}

// Two separate rules: the calling thread holds the container lock, and no take is half done. The
// second catches a reader that runs while TakeSelected() lets other fakes in.
void RequireQuickLock(const char* where) {
  if (!HoldsQuickContainerLock())
    ReportFault(std::string(where) + " called without the quick-container lock held");
  if (Quick().changing) ReportFault(std::string(where) + " called while the list is being changed");
}

// The lock lies inside the handler's block, at kHandlerLock, and must be held by this very thread.
void RequireHandlerLock(const char* where) {
  if (!Locks().HeldByThisThread(Quick().handler + ql::kHandlerLock))
    ReportFault(std::string(where) + " called without the input handler's lock held");
}

// Shared checks of the two selection getters: the right manager, the container lock, and an entry
// that belongs to the list. A pointer that is no entry comes back as null, which the getters pass
// on as a null answer.
QuickEntry* KnownEntry(void* manager, void* entry, const char* where) {
  QuickState& quick = Quick();
  if (manager != quick.itemMenuManager)
    ReportFault(std::string(where) + " called on " + TheWorld().Describe(manager) +
                ", not the item menu data manager");
  RequireQuickLock(where);
  QuickEntry* found = QuickEntryAt(entry);
  if (!found)
    ReportFault(std::string(where) + " called with something that is no entry of the list");
  return found;
}

// --- The selection and the take ---

void* SIM_GAMECALL GetSelectedForm(void* manager, void* entry) {
  // Set outside the lambda so that it stays null when the entry is unknown or has no form.
  void* answer = nullptr;
  Fake("ItemMenuDataManager::GetSelectedForm", [&] {
    if (Tracing()) Trace("ItemMenuDataManager::GetSelectedForm", Json::array({IdOf(manager)}));
    QuickEntry* found = KnownEntry(manager, entry, "ItemMenuDataManager::GetSelectedForm");
    if (found && found->form) answer = found->form->block;
  });
  return answer;
}

void* SIM_GAMECALL GetSelectedItem(void* manager, void* entry) {
  void* answer = nullptr;
  Fake("ItemMenuDataManager::GetSelectedItem", [&] {
    if (Tracing()) Trace("ItemMenuDataManager::GetSelectedItem", Json::array({IdOf(manager)}));
    QuickEntry* found = KnownEntry(manager, entry, "ItemMenuDataManager::GetSelectedItem");
    // An entry can be in the list and still answer null here, when hasItem is false.
    if (found && found->hasItem) answer = found->item;
  });
  return answer;
}

// Takes one item of the selected stack, as the game's take does: an emptied
// stack leaves the item, an emptied item leaves the list.
Json TakeSelected() {
  // Works on the state directly and leaves the lock checks to PickUpItem(). With one stack of
  // count 1 selected, the count drops to 0, the stack is erased, then the entry, and the result
  // holds took, left 0 and the new number of entries.
  QuickState& quick = Quick();
  // Stays set until the list, the published entries and the selection agree again;
  // RequireQuickLock() reports calls made in between.
  quick.changing = true;
  // Half-way through, as a game thread could be: anyone reading now reads a list in change.
  LetOtherFakesRun();
  Json took = Json::object();
  auto selected = Get<std::int32_t>(quick.hud, ql::kHudSelected);
  // A negative index or one past the end takes nothing, but the publishing and the clamping below
  // still run.
  if (selected < 0 || static_cast<std::size_t>(selected) >= quick.entries.size()) {
    took["took"] = nullptr;
  } else {
    QuickEntry& entry = quick.entries[static_cast<std::size_t>(selected)];
    took["took"] = entry.form ? Json(entry.form->id) : Json();
    ++quick.taken;
    // A stack index outside the list falls back to the first stack.
    std::size_t stack = entry.stackIndex < entry.stacks.size() ? entry.stackIndex : 0;
    if (!entry.stacks.empty()) {
      unsigned char* block = entry.stacks[stack].block;
      auto count = Get<std::uint32_t>(block, ql::kStackCount);
      // A count already at 0 stays there instead of wrapping round, and the stack is then removed
      // as empty.
      if (count > 0) --count;
      Put(block, ql::kStackCount, count);
      took["left"] = count;
      if (count == 0) {
        entry.stacks.erase(entry.stacks.begin() + static_cast<std::ptrdiff_t>(stack));
        // Keeps the index on a stack that exists: with two stacks and index 1, erasing the second
        // leaves one, so the index becomes 0. When the last stack goes it stays 0.
        if (entry.stackIndex >= entry.stacks.size() && entry.stackIndex > 0) --entry.stackIndex;
      }
    }
    if (entry.stacks.empty()) {
      // The entry reference is dead after this erase, so nothing below may use it.
      quick.entries.erase(quick.entries.begin() + selected);
      took["entries"] = quick.entries.size();
    } else {
      // LinkStacks lives with the list; relink here the way the game would.
      PutPointer(entry.item, ql::kItemFirstStack, entry.stacks.front().block);
      // The whole chain is rewritten, not just the gap, and the last stack gets a null next
      // pointer.
      for (std::size_t i = 0; i < entry.stacks.size(); ++i)
        PutPointer(entry.stacks[i].block, ql::kStackNext,
                   i + 1 < entry.stacks.size() ? entry.stacks[i + 1].block : nullptr);
    }
    PublishQuickEntries();
    auto size = static_cast<std::int32_t>(quick.entries.size());
    // Taking the last of three entries leaves size 2 and moves the selection from 2 to 1. An
    // emptied list gives -1, which the range test above reads as no selection.
    if (selected >= size) selected = size - 1;
    Put(quick.hud, ql::kHudSelected, selected);
    // The element is the HUD thread's: with two threads it catches up on its own update.
    if (!quick.threaded) SyncElementWithList();
  }
  quick.changing = false;
  return took;
}

// The argument is the address of the model inside the HUD block, not the HUD block itself. The
// step is noted before the take, so the order of steps shows when the call came in, not when it
// finished.
void SIM_GAMECALL PickUpItem(void* model) {
  Fake("HUDQuickContainerDataModel::PickUpItem", [&] {
    QuickState& quick = Quick();
    if (model != quick.hud + ql::kHudQuickModel)
      ReportFault(
          "HUDQuickContainerDataModel::PickUpItem called with something that is not "
          "the HUD data model's quick-container model (hud + 0x38)");
    RequireQuickLock("HUDQuickContainerDataModel::PickUpItem");
    NoteQuickStep("pickup");
    Json record{{"game", "HUDQuickContainerDataModel::PickUpItem"}};
    record.update(TakeSelected());
    // Counts calls, including those that found nothing selected; quick.taken goes up only when an
    // entry was there.
    ++quick.takes;
    AddRecord(record);
  });
}

// Despite the model in its name, the object it expects is the input handler, and the lock it asks
// for is the handler's, not the container's.
bool SIM_GAMECALL IsDisabled(void* handler) {
  bool answer = false;
  Fake("HUDQuickContainerDataModel::IsDisabled", [&] {
    if (Tracing()) Trace("HUDQuickContainerDataModel::IsDisabled", Json::array());
    if (handler != Quick().handler)
      ReportFault(
          "HUDQuickContainerDataModel::IsDisabled called with something that is not the "
          "quick-container input handler");
    RequireHandlerLock("HUDQuickContainerDataModel::IsDisabled");
    answer = Quick().disabled;
  });
  return answer;
}

// The answer comes from the scenario's state whatever the control number; a number other than 4 is
// reported, not answered differently.
bool SIM_GAMECALL IsFirstControlEnabled(void* manager, std::uint32_t control) {
  bool answer = false;
  Fake("InputLayerManager::IsFirstControlEnabled", [&] {
    if (Tracing()) Trace("InputLayerManager::IsFirstControlEnabled", Json::array({control}));
    if (manager != Quick().inputLayerManager)
      ReportFault("InputLayerManager::IsFirstControlEnabled called on " +
                  TheWorld().Describe(manager) + ", not the input layer manager");
    if (control != 4)
      ReportFault("InputLayerManager::IsFirstControlEnabled asked for control " +
                  std::to_string(control) + ", not 4 (the quick container's)");
    RequireHandlerLock("InputLayerManager::IsFirstControlEnabled");
    answer = Quick().controlEnabled;
  });
  return answer;
}

// --- The thread reference scope ---

void SIM_GAMECALL IncTLSRef(void* scope, bool flag, std::uint32_t value) {
  // Opens a scope: byte 0 of the record takes the flag, byte 1 a mark that it is open. The record
  // is also pushed on this thread's own list, so that DecTLSRef() can check both the thread and
  // the order.
  Fake("IncTLSRef", [&] {
    if (!scope) return ReportFault("IncTLSRef called without a scope record");
    if (!flag || value != 0)
      ReportFault("IncTLSRef called with " + std::string(flag ? "true" : "false") + ", " +
                  std::to_string(value) + ", not true, 0");
    if (!HoldsQuickContainerLock())
      ReportFault("IncTLSRef called without the quick-container lock held");
    Put(scope, 0, static_cast<std::uint8_t>(flag));
    Put(scope, 1, static_cast<std::uint8_t>(1));
    Quick().scopes[std::this_thread::get_id()].push_back(scope);
    NoteQuickStep("scope+");
  });
}

void SIM_GAMECALL DecTLSRef(void* scope) {
  Fake("DecTLSRef", [&] {
    // Scopes close in reverse order on the thread that opened them. A thread that opened none gets
    // an empty list here, and so the report below.
    auto& open = Quick().scopes[std::this_thread::get_id()];
    if (open.empty() || open.back() != scope)
      return ReportFault("DecTLSRef called with a scope record this thread did not open last");
    open.pop_back();
    // The mark must still be the 1 that IncTLSRef() wrote; anything else means the record was
    // overwritten while the scope was open.
    if (Get<std::uint8_t>(scope, 1) != 1)
      ReportFault("DecTLSRef: the scope record was changed since IncTLSRef");
    Put(scope, 1, static_cast<std::uint8_t>(0));
    // The scope must end inside the lock: closing it after the unlock is reported even if the
    // record itself is in order.
    if (!HoldsQuickContainerLock())
      ReportFault("DecTLSRef called after the quick-container lock was given back");
    NoteQuickStep("scope-");
  });
}

// --- Holotapes and books ---

bool IsThePlayer(const void* player, const char* where) {
  // The null test comes first, so a null argument is refused even if the world has no player
  // block.
  if (player && player == TheWorld().PlayerBlock()) return true;
  ReportFault(std::string(where) + " called with " + TheWorld().Describe(player) +
              ", not the player");
  return false;
}

// Read at the moment of the call, so each record shows whether the player's holotape field was
// changed before or after that call.
Json PlayerHolotape() { return IdOf(GetPointer(TheWorld().PlayerBlock(), ql::kPlayerHolotape)); }

// Records both the holotape passed in and the one in the player's field, and changes neither:
// updating the field is left to the caller.
void SIM_GAMECALL StopPlayHolotape(void* player, void* holotape) {
  Fake("PlayerCharacter::StopPlayHolotape", [&] {
    if (!IsThePlayer(player, "PlayerCharacter::StopPlayHolotape")) return;
    AddRecord(Json{{"game", "PlayerCharacter::StopPlayHolotape"},
                   {"holotape", IdOf(holotape)},
                   {"playerHolotape", PlayerHolotape()}});
  });
}

void SIM_GAMECALL PlayerPlayHolotape(void* player, void* holotape) {
  Fake("PlayerCharacter::PlayHolotape", [&] {
    if (!IsThePlayer(player, "PlayerCharacter::PlayHolotape")) return;
    AddRecord(Json{{"game", "PlayerCharacter::PlayHolotape"},
                   {"holotape", IdOf(holotape)},
                   {"playerHolotape", PlayerHolotape()}});
  });
}

void SIM_GAMECALL PipboyPlayHolotape(void* manager, void* holotape, bool flag) {
  Fake("PipboyManager::PlayHolotape", [&] {
    if (manager != Quick().pipboyManager)
      ReportFault("PipboyManager::PlayHolotape called on " + TheWorld().Describe(manager) +
                  ", not the Pip-Boy manager");
    AddRecord(Json{{"game", "PipboyManager::PlayHolotape"},
                   {"holotape", IdOf(holotape)},
                   {"flag", flag},
                   {"playerHolotape", PlayerHolotape()}});
  });
}

// These two addresses point into the middle of the scene block, so they are shown by offset;
// anything else is described as an object.
Json SceneArgument(const void* at) {
  auto scene = Quick().scene;
  if (at == scene + ql::kSceneA0) return "scene+0xA0";
  if (at == scene + ql::kScene70) return "scene+0x70";
  return IdOf(at);
}

// The buffer's first word is read as a pointer to the text, which is copied at once because the
// record outlives the call. A null pointer there leaves the text as a JSON null.
void SIM_GAMECALL ReadBook(void* buffer, void* extra, void* third, void* book, void* sceneA0,
                           void* scene70, float sceneFloat, bool flag) {
  Fake("ReadBook", [&] {
    Json text;
    if (!buffer) {
      ReportFault("ReadBook called without a text buffer");
    } else if (const char* held = Get<const char*>(buffer, 0)) {
      text = std::string(held);
    }
    AddRecord(Json{{"game", "ReadBook"},
                   {"text", text},
                   {"extra", IdOf(extra)},
                   {"third", IdOf(third)},
                   {"book", IdOf(book)},
                   {"sceneA0", SceneArgument(sceneA0)},
                   {"scene70", SceneArgument(scene70)},
                   {"sceneFloat", sceneFloat},
                   {"flag", flag}});
  });
}

// Reached through slot 140 of the player's table; an object that is not the player gets null.
void* SIM_GAMECALL PlayerScene(void* player) {
  void* answer = nullptr;
  Fake("PlayerCharacter slot 140", [&] {
    if (Tracing()) Trace("PlayerCharacter slot 140", Json::array());
    if (IsThePlayer(player, "PlayerCharacter slot 140")) answer = Quick().scene;
  });
  return answer;
}

// A virtual call does not tell the function which slot it came through, so each slot gets its own
// instance with the number built in.
template <std::size_t Slot>
std::uint64_t SIM_GAMECALL UnexpectedPlayerSlot(void*) {
  Fake("virtual call",
       [&] { ReportFault("unexpected call of PlayerCharacter slot " + std::to_string(Slot)); });
  return 0;
}

// Expands the index sequence into one function per slot: for 160 slots, instances 0 to 159, in
// table order.
template <std::size_t... I>
std::array<void*, sizeof...(I)> PlayerSlots(std::index_sequence<I...>) {
  return {reinterpret_cast<void*>(&UnexpectedPlayerSlot<I>)...};
}

// --- The element's and the input handler's own functions ---

std::uint64_t SIM_GAMECALL ElementUpdate(void* element) {
  Fake("HUDQuickContainer::UpdateSelection", [&] {
    if (element != Quick().element)
      ReportFault("HUDQuickContainer::UpdateSelection called with another element");
    NoteQuickStep("game");
    AddRecord(Json{{"game", "HUDQuickContainer::UpdateSelection"}});
  });
  return kElementSlotAnswer;
}

const void* ControlOf(const void* event) { return GetPointer(event, ql::kEventControl); }

bool SIM_GAMECALL GameShouldHandle(void* handler, void* event) {
  bool answer = false;
  Fake("QuickContainerInputHandler::ShouldHandleEvent", [&] {
    if (handler != Quick().handler)
      ReportFault("QuickContainerInputHandler::ShouldHandleEvent called with another handler");
    // The game's handler knows its own controls.
    answer = Quick().gameAccepts && ControlOf(event) != nullptr;
    NoteQuickStep("game");
    AddRecord(Json{{"game", "QuickContainerInputHandler::ShouldHandleEvent"}, {"answer", answer}});
  });
  return answer;
}

// Whether the container lock is held is recorded, not required, so a transcript shows it either
// way.
void SIM_GAMECALL GameOnButton(void* handler, void*) {
  Fake("QuickContainerInputHandler::OnButtonEvent", [&] {
    if (handler != Quick().handler)
      ReportFault("QuickContainerInputHandler::OnButtonEvent called with another handler");
    NoteQuickStep("game");
    AddRecord(Json{{"game", "QuickContainerInputHandler::OnButtonEvent"},
                   {"quickContainerLock", HoldsQuickContainerLock()}});
  });
}

// Answers the address of the event's control field, not the string it holds, so the caller has to
// read through it once more.
const void* SIM_GAMECALL EventControlName(void* event) {
  const void* answer = nullptr;
  Fake("ButtonEvent slot 2",
       [&] { answer = static_cast<unsigned char*>(event) + ql::kEventControl; });
  return answer;
}

template <std::size_t Slot>
std::uint64_t SIM_GAMECALL UnexpectedEventSlot(void*) {
  Fake("virtual call",
       [&] { ReportFault("unexpected call of ButtonEvent slot " + std::to_string(Slot)); });
  return 0;
}

template <std::size_t... I>
std::array<void*, sizeof...(I)> EventSlots(std::index_sequence<I...>) {
  return {reinterpret_cast<void*>(&UnexpectedEventSlot<I>)...};
}

// Built once and kept for the process, since events store its address as their first word. Of the
// eight slots only the control-name one answers; the others report the call.
const void* const* InputEventTable() {
  static const auto table = [] {
    auto slots = EventSlots(std::make_index_sequence<8>());
    slots[ql::kEventControlSlot] = reinterpret_cast<void*>(&EventControlName);
    return slots;
  }();
  return table.data();
}

// Looks the function up as a virtual call does, through the object's first word at each call, so
// an entry patched in the table is the one that runs.
template <class Fn>
Fn TableEntry(const void* object, std::size_t slot) {
  auto table = *static_cast<void* const* const*>(object);
  return reinterpret_cast<Fn>(table[slot]);
}

// Names map to 0, 1 and 2; a number passes through unchanged, which lets a scenario send a device
// that has no name here.
std::uint32_t DeviceOf(const Json& device) {
  if (device.is_string()) {
    std::string name = device.get<std::string>();
    if (name == "keyboard") return 0;
    if (name == "mouse") return 1;
    if (name == "gamepad") return 2;
    throw std::runtime_error("input: \"device\" is keyboard, mouse, gamepad or a number, not \"" +
                             name + "\"");
  }
  return static_cast<std::uint32_t>(ReadNumber(device));
}

// JSON has no way to write a NaN, so the string "nan" stands for it; other strings are refused.
float FloatOf(const Json& value) {
  if (value.is_string() && value.get<std::string>() == "nan")
    return std::numeric_limits<float>::quiet_NaN();
  if (!value.is_number()) throw std::runtime_error("input: not a float: " + value.dump());
  return value.get<float>();
}

}  // namespace

// The loop stops at the shorter of the table and the 160 prepared slots. The scene slot is written
// last, over its reporting function, so the table needs room for at least 141 entries.
void FillPlayerTable(void** table, std::size_t slots) {
  auto unexpected = PlayerSlots(std::make_index_sequence<ql::kPlayerTableSlots>());
  for (std::size_t i = 0; i < slots && i < unexpected.size(); ++i) table[i] = unexpected[i];
  table[ql::kPlayerSceneSlot] = reinterpret_cast<void*>(&PlayerScene);
}

std::uint64_t CallElementSlot(unsigned char* element) {
  using Fn = std::uint64_t(SIM_GAMECALL*)(void*);
  return TableEntry<Fn>(element, ql::kElementSlot)(element);
}

// The call goes through the handler's table, so a function patched into that slot answers first
// and decides whether GameShouldHandle() is reached.
bool CallShouldHandle(unsigned char* handler, unsigned char* event) {
  using Fn = bool(SIM_GAMECALL*)(void*, void*);
  return TableEntry<Fn>(handler, ql::kHandlerShouldHandleSlot)(handler, event);
}

void CallButton(unsigned char* handler, unsigned char* event) {
  using Fn = void(SIM_GAMECALL*)(void*, void*);
  TableEntry<Fn>(handler, ql::kHandlerButtonSlot)(handler, event);
}

// Unknown members are refused, so a misspelt one cannot pass as a default; "do" is let through but
// not used here.
InputEvent::InputEvent(const Json& description) {
  static const std::set<std::string> members = {"do",    "device", "code",    "action",
                                                "value", "held",   "control", "next"};
  for (auto it = description.begin(); it != description.end(); ++it)
    if (!members.count(it.key()))
      throw std::runtime_error("input: unknown member \"" + it.key() + "\"");
  std::string action = description.value("action", std::string("press"));
  float value = 1.0f, held = 0.0f;
  if (action == "press") {
  } else if (action == "hold") {
    held = 0.5f;
  } else if (action == "release") {
    value = 0.0f;
    held = 0.5f;
  } else {
    throw std::runtime_error("input: \"action\" is press, hold or release, not \"" + action + "\"");
  }
  // Explicit numbers win over those the action implies: "hold" with "held" 2 gives value 1 and
  // held 2.
  if (description.contains("value")) value = FloatOf(description["value"]);
  if (description.contains("held")) held = FloatOf(description["held"]);
  std::uint32_t device = DeviceOf(description.value("device", Json("keyboard")));
  auto code = static_cast<std::uint32_t>(ReadNumber(description.at("code")));
  unsigned char* block = Block();
  PutPointer(block, 0, InputEventTable());
  Put(block, ql::kEventDevice, device);
  Put(block, ql::kEventNext,
      static_cast<std::uint64_t>(ReadNumber(description.value("next", Json(0)))));
  Put(block, ql::kEventKeyCode, code);
  Put(block, ql::kEventValue, value);
  Put(block, ql::kEventHeld, held);
  // Interned only after the members above have been read, because a constructor that throws gets
  // no destructor call and the string would never be released.
  if (description.contains("control") && !description["control"].is_null())
    control_ = Strings().Intern(description["control"].get<std::string>());
  PutPointer(block, ql::kEventControl, control_);
  shown_ = Json{{"device", device}, {"code", code}, {"value", value}, {"held", held}};
  if (control_) shown_["control"] = description["control"];
  if (description.contains("next")) shown_["next"] = description["next"];
}

// Gives back the one reference the constructor took; an event without a control name took none.
InputEvent::~InputEvent() {
  if (control_) Strings().GameRelease(control_);
}

// Binds each fake to the name of the game function it answers for. PlayerScene(),
// EventControlName() and the reporting slots are not bound by name, as they are reached through
// the tables built above.
void RegisterQuickFakes() {
  SIM_GAME_FUNCTION("ItemMenuDataManager::GetSelectedForm", &GetSelectedForm);
  SIM_GAME_FUNCTION("ItemMenuDataManager::GetSelectedItem", &GetSelectedItem);
  SIM_GAME_FUNCTION("HUDQuickContainerDataModel::PickUpItem", &PickUpItem);
  SIM_GAME_FUNCTION("HUDQuickContainerDataModel::IsDisabled", &IsDisabled);
  SIM_GAME_FUNCTION("InputLayerManager::IsFirstControlEnabled", &IsFirstControlEnabled);
  SIM_GAME_FUNCTION("IncTLSRef", &IncTLSRef);
  SIM_GAME_FUNCTION("DecTLSRef", &DecTLSRef);
  SIM_GAME_FUNCTION("PlayerCharacter::StopPlayHolotape", &StopPlayHolotape);
  SIM_GAME_FUNCTION("PlayerCharacter::PlayHolotape", &PlayerPlayHolotape);
  SIM_GAME_FUNCTION("PipboyManager::PlayHolotape", &PipboyPlayHolotape);
  SIM_GAME_FUNCTION("ReadBook", &ReadBook);
  SIM_GAME_FUNCTION("HUDQuickContainer::UpdateSelection", &ElementUpdate);
  SIM_GAME_FUNCTION("QuickContainerInputHandler::ShouldHandleEvent", &GameShouldHandle);
  SIM_GAME_FUNCTION("QuickContainerInputHandler::OnButtonEvent", &GameOnButton);
}

}  // namespace sim

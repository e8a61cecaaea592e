/*
 * Builds zeroed memory blocks laid out as the game's quick-container objects, fills them from a
 * JSON event, and checks the order of steps taken while the game's calls run against them.
 * OpenQuickContainer creates the blocks and entries, ApplyQuickOptions then overrides the
 * defaults, and PublishQuickGlobals makes the objects reachable through the image's globals. Each
 * run is bracketed by BeginCall and EndCall; in between, ObserveLock and NoteQuickStep append
 * steps to a thread-local trace, which EndCall compares with the permitted orders. The QuickState
 * behind Quick() holds the shared pointers and switches until ResetQuick replaces it.
 */
#include "quick/quick_state.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <stdexcept>

#include "engine/block_io.h"
#include "engine/game_globals.h"
#include "engine/game_locks.h"
#include "engine/player.h"
#include "engine/report.h"
#include "image/image_layout.h"
#include "quick/quick_calls.h"
#include "quick/quick_layout.h"
#include "reading/members.h"
#include "ui/ui_state.h"
#include "world/layout.h"
#include "world/world.h"

namespace sim {
namespace ql = quick_layout;

namespace {

std::unique_ptr<QuickState>& Slot() {
  static std::unique_ptr<QuickState> state;
  return state;
}

// Owns the memory behind the raw block pointers. ResetQuick does not empty this list, so a block
// outlives the QuickState that pointed to it.
std::vector<std::unique_ptr<std::uint64_t[]>>& Blocks() {
  static std::vector<std::unique_ptr<std::uint64_t[]>> blocks;
  return blocks;
}

// Returns zeroed memory aligned for 64-bit fields. The size is rounded up to whole 8-byte words:
// 12 bytes become (12 + 7) / 8 = 2 words, that is 16 bytes.
unsigned char* NewBlock(std::size_t size) {
  Blocks().push_back(std::unique_ptr<std::uint64_t[]>(new std::uint64_t[(size + 7) / 8]()));
  return reinterpret_cast<unsigned char*>(Blocks().back().get());
}

// Rejects a misspelt member instead of silently ignoring it; the first name outside the set
// throws, with the caller's label in front.
void CheckMembers(const Json& entry, const std::set<std::string>& allowed,
                  const std::string& what) {
  for (auto it = entry.begin(); it != entry.end(); ++it)
    if (!allowed.count(it.key()))
      throw std::runtime_error(what + ": unknown member \"" + it.key() + "\"");
}

// Read as the plugin writes it: atomically, from whichever thread.
std::uint32_t ReferenceCountOf(const ReferenceRecord* reference) {
  // A missing reference counts as 0, so a trace without a container never sees the count move.
  if (!reference) return 0;
  std::atomic_ref<std::uint32_t> count(
      *reinterpret_cast<std::uint32_t*>(reference->block + layout::kRefCount));
  // The count shares its 32-bit word with other bits, so the mask is needed before two readings
  // can be compared.
  return count.load() & layout::kRefCountMask;
}

// --- The order of one game call, on the thread that makes it ---

struct CallTrace {
  QuickCall call = QuickCall::kNone;
  // The container's count when the call began; holding is judged against this and not against
  // zero, since others may already hold the reference.
  std::uint32_t baseline = 0;
  std::vector<std::string> steps;
  // Whether the count stood above the baseline at the last noted step; a change of this flag is
  // what produces "ref+" and "ref-".
  bool referenceHeld = false;
  int gameCalls = 0;
  // Set only for the selection call, where the game's function has to be the last step.
  bool afterGame = false;
};
// One trace per thread, so a lock taken on a thread that is not inside a game call cannot disturb
// the order recorded on another.
thread_local CallTrace t_trace;

// Turns lock traffic into trace steps. The first unnamed lock seen while the container is open is
// adopted as the plugin's lock; other unnamed locks are ignored from then on.
void ObserveLock(const void* lock, bool taken) {
  QuickState& quick = Quick();
  if (!quick.open) return;
  if (quick.handler && lock == quick.handler + ql::kHandlerLock) {
    NoteQuickStep(taken ? "handler-lock" : "handler-unlock");
    return;
  }
  // This test must come before the Named test: the plugin's lock gets a name when it is adopted,
  // and would otherwise be skipped as a known lock from its second use on.
  if (quick.pluginLock.load() == lock) return NoteQuickStep(taken ? "lock" : "unlock");
  if (Locks().Named(lock)) return;
  const void* expected = nullptr;
  // Two threads may meet the first lock together. The exchange lets one of them set and name it,
  // and the reload below still notes the step for the loser if both saw the same lock.
  if (quick.pluginLock.compare_exchange_strong(expected, lock))
    Locks().Name(lock, "the quick-container lock");
  if (quick.pluginLock.load() == lock) NoteQuickStep(taken ? "lock" : "unlock");
}

// The steps a call may take, in the order the game's rules give.
const std::vector<std::vector<std::string>>& AllowedOrders(QuickCall call) {
  // EndCall accepts a trace only if it equals one of these lists in full, so an extra, missing or
  // swapped step matches none. An empty list allows a call that noted nothing.
  static const std::vector<std::vector<std::string>> selection = {
      {}, {"game"}, {"ref+", "lock", "scope+", "ref-", "scope-", "unlock", "game"}};
  static const std::vector<std::vector<std::string>> shouldHandle = {
      {"game"}, {"game", "handler-lock", "handler-unlock"}};
  static const std::vector<std::vector<std::string>> button = {
      {},
      {"game"},
      {"lock", "game", "unlock"},
      {"ref+", "lock", "scope+", "scope-", "ref-", "pickup", "unlock"}};
  static const std::vector<std::vector<std::string>> none;
  switch (call) {
    case QuickCall::kSelection:
      return selection;
    case QuickCall::kShouldHandle:
      return shouldHandle;
    case QuickCall::kButton:
      return button;
    default:
      return none;
  }
}

// An empty trace reads "nothing", so that the fault message still ends in a word.
std::string Joined(const std::vector<std::string>& steps) {
  std::string text;
  for (const std::string& step : steps) text += (text.empty() ? "" : ", ") + step;
  return text.empty() ? "nothing" : text;
}

const char* CallName(QuickCall call) {
  switch (call) {
    case QuickCall::kSelection:
      return "the quick-container element's slot 4";
    case QuickCall::kShouldHandle:
      return "the input handler's slot 1";
    case QuickCall::kButton:
      return "the input handler's slot 8";
    default:
      return "?";
  }
}

// Starts from a fresh trace and takes the baseline count; it must run right before the call,
// because a count change between the two would look like the plugin's doing.
void BeginCall(QuickCall call) {
  t_trace = CallTrace{};
  t_trace.call = call;
  t_trace.baseline = ReferenceCountOf(Quick().container);
}

// Closes the trace and judges it: the count must be back at the baseline, and the steps must equal
// one allowed order. While two threads run, both checks are skipped, since the other thread can
// move the count.
void EndCall() {
  // Copied and cleared first, so a lock used while the faults are being reported is not added to
  // this call's steps.
  CallTrace trace = t_trace;
  t_trace = CallTrace{};
  if (Quick().threaded) return;
  QuickState& quick = Quick();
  std::uint32_t count = ReferenceCountOf(quick.container);
  if (quick.container && count != trace.baseline)
    ReportFault("the container reference's count is " + std::to_string(count) + " after " +
                CallName(trace.call) + ", " + std::to_string(trace.baseline) + " before it");
  // A release after the last noted step has had no later step to reveal it, so it is added here.
  // None of the allowed orders ends in "ref-", so such a late release is reported even when the
  // count is back at its baseline.
  if (trace.referenceHeld) trace.steps.push_back("ref-");
  for (const auto& allowed : AllowedOrders(trace.call))
    if (allowed == trace.steps) return;
  ReportFault(std::string(CallName(trace.call)) +
              " took and gave back in the order: " + Joined(trace.steps));
}

void PutEntry(unsigned char* at, const QuickEntry& entry) {
  std::memset(at, 0, ql::kEntrySize);
  PutPointer(at, 0, entry.item);
  if (entry.inlineIndex) {
    // Inline: the elements themselves; the ones after the first are not ours to read.
    Put(at, ql::kEntryIndexMode, static_cast<std::int32_t>(0x80000001u));
    // The index takes the first two bytes of the list field; the six after it get a recognisable
    // filler, so a read past the first element yields a conspicuous value instead of a plausible
    // zero.
    Put(at, ql::kEntryIndexList, entry.stackIndex);
    Put(at, ql::kEntryIndexList + 2, static_cast<std::uint16_t>(0xBEEF));
    Put(at, ql::kEntryIndexList + 4, static_cast<std::uint32_t>(0xDEADBEEF));
  } else {
    Put(at, ql::kEntryIndexMode, static_cast<std::int32_t>(2));
    // With pointer storage the elements lie in their own block and the entry holds only its
    // address, so the reader has to follow the pointer to find the same index.
    Put(entry.indexElements, 0, entry.stackIndex);
    Put(entry.indexElements, 2, static_cast<std::uint16_t>(0xBEEF));
    PutPointer(at, ql::kEntryIndexList, entry.indexElements);
  }
}

// Rebuilds the item's singly linked list from the vector. For stacks A, B, C the item points to A,
// A to B, B to C and C to null; without stacks the item's first pointer is null.
void LinkStacks(QuickEntry& entry) {
  if (!entry.item) return;
  PutPointer(entry.item, ql::kItemFirstStack,
             entry.stacks.empty() ? nullptr : entry.stacks.front().block);
  for (std::size_t i = 0; i < entry.stacks.size(); ++i)
    PutPointer(entry.stacks[i].block, ql::kStackNext,
               i + 1 < entry.stacks.size() ? entry.stacks[i + 1].block : nullptr);
}

// Builds one entry with its item, stacks and index storage. The label carries the position, as in
// "quick-container.entries[2].stacks[0]", so an error names the exact spot in the description.
QuickEntry MakeEntry(World& world, const Json& description, std::size_t index) {
  std::string label = "quick-container.entries[" + std::to_string(index) + "]";
  CheckMembers(description, {"form", "item", "stacks", "stackIndex", "storage"}, label);
  QuickEntry entry;
  if (description.contains("form") && !description["form"].is_null()) {
    std::string id = description["form"].get<std::string>();
    entry.form = world.Form(id);
    if (!entry.form) throw std::runtime_error(label + ": no form \"" + id + "\"");
  } else if (!description.contains("form")) {
    // "form" has to be written even when there is none: null is a deliberate choice, while leaving
    // it out is treated as an oversight.
    throw std::runtime_error(label + " names its \"form\" (null for none)");
  }
  entry.hasItem = description.value("item", true);
  // The item block is made even when "item" is false; hasItem alone records that no inventory item
  // is to be found.
  entry.item = NewBlock(ql::kItemBlockSize);
  // Without "stacks" the entry gets one stack with all defaults, which means a count of 1 and an
  // extra list built from an empty object.
  Json stacks = description.value("stacks", Json::array({Json::object()}));
  std::size_t n = 0;
  for (const Json& stack : stacks) {
    std::string stackLabel = label + ".stacks[" + std::to_string(n++) + "]";
    CheckMembers(stack, {"count", "extra"}, stackLabel);
    QuickStack made;
    made.block = NewBlock(ql::kStackBlockSize);
    Put(made.block, ql::kStackCount,
        static_cast<std::uint32_t>(ReadNumber(stack.value("count", Json(1)))));
    Json extra = stack.contains("extra") ? stack["extra"] : Json::object();
    // Leaving "extra" out and writing null differ: the first still creates an extra list, the
    // second leaves the stack's pointer null.
    if (!extra.is_null()) {
      made.extra = world.AddExtraList(stackLabel + ".extra", extra, entry.form);
      PutPointer(made.block, ql::kStackExtra, made.extra->block);
    }
    entry.stacks.push_back(made);
  }
  LinkStacks(entry);
  entry.stackIndex =
      static_cast<std::uint16_t>(ReadNumber(description.value("stackIndex", Json(0))));
  std::string storage = description.value("storage", std::string("inline"));
  if (storage != "inline" && storage != "pointer")
    throw std::runtime_error(label + ": \"storage\" is \"inline\" or \"pointer\", not \"" +
                             storage + "\"");
  entry.inlineIndex = storage == "inline";
  // Eight bytes hold the 16-bit index and the 16-bit filler that PutEntry writes there.
  if (!entry.inlineIndex) entry.indexElements = NewBlock(8);
  return entry;
}

// Gives the player's object its table of functions at offset 0. The table is static and filled
// once, while the pointer is written again on each opening, because the object may be a different
// one by then.
void SetPlayerTable() {
  static void* table[ql::kPlayerTableSlots] = {};
  if (!table[0]) FillPlayerTable(table, ql::kPlayerTableSlots);
  if (ThePlayer().Object()) PutPointer(ThePlayer().Object(), 0, table);
}

}  // namespace

QuickState& Quick() {
  if (!Slot()) Slot() = std::make_unique<QuickState>();
  return *Slot();
}

// Drops the old state, so a QuickState reference obtained earlier dangles afterwards. It also
// registers ObserveLock, which feeds lock steps to the trace.
void ResetQuick() {
  Slot() = std::make_unique<QuickState>();
  Locks().Observe(&ObserveLock);
}

// Rewrites the slots from index 0 and then the count. When three entries become two, slots 0 and 1
// are written and the count is 2; slot 2 keeps its bytes but lies outside the list.
void PublishQuickEntries() {
  QuickState& quick = Quick();
  // The block was sized when the container was opened, so the list may shrink but must not grow
  // beyond that size.
  if (quick.entries.size() > quick.entriesCapacity)
    throw std::logic_error("the quick container's list outgrew its block");
  for (std::size_t i = 0; i < quick.entries.size(); ++i)
    PutEntry(quick.entriesBlock + i * ql::kEntrySize, quick.entries[i]);
  PutPointer(quick.hud, ql::kHudEntries, quick.entriesBlock);
  Put(quick.hud, ql::kHudEntryCount, static_cast<std::uint32_t>(quick.entries.size()));
}

void SyncElementWithList() {
  QuickState& quick = Quick();
  auto size = static_cast<std::int32_t>(quick.entries.size());
  Put(quick.element, ql::kElementIndex, Get<std::int32_t>(quick.hud, ql::kHudSelected));
  Put(quick.element, ql::kElementItemCount, static_cast<std::uint32_t>(size));
  // An empty list clears the flag, but a filled one does not set it, so a value chosen through the
  // options survives.
  if (size == 0) Put(quick.element, ql::kElementHasSelection, static_cast<std::uint8_t>(0));
}

// Needed after each change of open, hudPublished or pipboyPublished, since the globals hold plain
// pointers and do not follow those switches. While nothing is open, all four are null.
void PublishQuickGlobals() {
  QuickState& quick = Quick();
  auto set = [](const char* name, const void* object) { *GameData<const void*>(name) = object; };
  set("g_HUDDataModel", quick.open && quick.hudPublished ? quick.hud : nullptr);
  set("g_itemMenuDataMgr", quick.open ? quick.itemMenuManager : nullptr);
  set("g_inputLayerMgr", quick.open ? quick.inputLayerManager : nullptr);
  set("g_pipboyManager", quick.open && quick.pipboyPublished ? quick.pipboyManager : nullptr);
}

void OpenQuickContainer(const Json& event) {
  World& world = TheWorld();
  QuickState& quick = Quick();
  // Made once per QuickState, so a reopened container keeps the addresses that the plugin or the
  // globals may still hold.
  if (!quick.hud) {
    quick.hud = NewBlock(ql::kHudBlockSize);
    quick.element = NewBlock(ql::kElementBlockSize);
    quick.handler = NewBlock(ql::kHandlerBlockSize);
    quick.itemMenuManager = NewBlock(0x40);
    quick.inputLayerManager = NewBlock(0x40);
    quick.pipboyManager = NewBlock(0x40);
    quick.scene = NewBlock(ql::kSceneBlockSize);
    // A value the book reader is handed by value, distinct from zero.
    Put(quick.scene, ql::kSceneFloat, 1.25f);
    PutPointer(quick.element, 0, GameData<void>("HUDQuickContainer"));
    PutPointer(quick.handler, 0, GameData<void>("QuickContainerInputHandler"));
    // Naming it keeps HoldsQuickContainerLock from adopting this lock as the plugin's.
    Locks().Name(quick.handler + ql::kHandlerLock, "the input handler's lock");
    // Set only at creation, so a handler switched off by an option stays off across a reopening;
    // the element's flag further down is set on each opening.
    Put(quick.handler, ql::kHandlerActive, static_cast<std::uint8_t>(1));
  }
  quick.open = true;
  SetPlayerTable();

  quick.container = nullptr;
  if (event.contains("container") && !event["container"].is_null()) {
    std::string id = event["container"].get<std::string>();
    quick.container = world.Reference(id);
    if (!quick.container) throw std::runtime_error("quick-container: no reference \"" + id + "\"");
    Put(quick.hud, ql::kHudContainerHandle, quick.container->handle);
  }

  quick.entries.clear();
  std::size_t index = 0;
  for (const Json& entry : event.value("entries", Json::array()))
    quick.entries.push_back(MakeEntry(world, entry, index++));
  quick.entriesCapacity = quick.entries.size();
  // At least one entry's worth is allocated, so an empty list still has a real block address to
  // publish.
  quick.entriesBlock = NewBlock(std::max<std::size_t>(1, quick.entries.size()) * ql::kEntrySize);
  PublishQuickEntries();
  // With no entries the selection is -1, because 0 would name a first entry that does not exist.
  std::int32_t selected = quick.entries.empty() ? -1 : 0;
  Put(quick.hud, ql::kHudSelected, selected);
  Put(quick.hud, ql::kHudBlocked, static_cast<std::uint8_t>(0));
  Put(quick.hud, ql::kHudMode, static_cast<std::uint32_t>(0));
  Put(quick.element, ql::kElementActive, static_cast<std::uint8_t>(1));
  Put(quick.element, ql::kElementHasSelection, static_cast<std::uint8_t>(!quick.entries.empty()));
  Put(quick.element, ql::kElementIndex, selected);
  Put(quick.element, ql::kElementItemCount, static_cast<std::uint32_t>(quick.entries.size()));
  // Comes last so that the event's own options win over the defaults just written; it also
  // publishes the globals.
  ApplyQuickOptions(event);
}

// Changes only what the event mentions and leaves the rest as it was, so a later event can adjust
// a single value of an open container.
void ApplyQuickOptions(const Json& event) {
  QuickState& quick = Quick();
  if (!quick.open) throw std::runtime_error("no quick container is open (\"quick-container\")");
  if (event.contains("selected")) {
    auto selected = static_cast<std::int32_t>(ReadNumber(event["selected"]));
    // Written to both the HUD model and the element. "element.index" is applied later and touches
    // the element alone, so "selected" 2 with index 0 makes the two disagree on purpose of the
    // event.
    Put(quick.hud, ql::kHudSelected, selected);
    Put(quick.element, ql::kElementIndex, selected);
  }
  if (event.contains("containerHandle"))
    Put(quick.hud, ql::kHudContainerHandle,
        static_cast<std::uint32_t>(ReadNumber(event["containerHandle"])));
  if (event.contains("blocked"))
    Put(quick.hud, ql::kHudBlocked, static_cast<std::uint8_t>(event["blocked"].get<bool>()));
  if (event.contains("mode"))
    Put(quick.hud, ql::kHudMode, static_cast<std::uint32_t>(ReadNumber(event["mode"])));
  if (event.contains("element")) {
    const Json& element = event["element"];
    CheckMembers(element, {"active", "hasSelection", "index", "itemCount"}, "element");
    if (element.contains("active"))
      Put(quick.element, ql::kElementActive,
          static_cast<std::uint8_t>(element["active"].get<bool>()));
    if (element.contains("hasSelection"))
      Put(quick.element, ql::kElementHasSelection,
          static_cast<std::uint8_t>(element["hasSelection"].get<bool>()));
    if (element.contains("index"))
      Put(quick.element, ql::kElementIndex,
          static_cast<std::int32_t>(ReadNumber(element["index"])));
    if (element.contains("itemCount"))
      Put(quick.element, ql::kElementItemCount,
          static_cast<std::uint32_t>(ReadNumber(element["itemCount"])));
  }
  if (event.contains("handler")) {
    const Json& handler = event["handler"];
    CheckMembers(handler, {"active", "takeUnderLock"}, "handler");
    if (handler.contains("active"))
      Put(quick.handler, ql::kHandlerActive,
          static_cast<std::uint8_t>(handler["active"].get<bool>()));
    if (handler.contains("takeUnderLock"))
      Put(quick.handler, ql::kHandlerTakeUnderLock,
          static_cast<std::uint8_t>(handler["takeUnderLock"].get<bool>()));
  }
  if (event.contains("menuMode")) {
    // Both the global's address and the object it points to must exist before the mode can be
    // written.
    if (void** ui = Globals().ui; ui && *ui)
      Put(*ui, ql::kUiMenuMode, static_cast<std::uint32_t>(ReadNumber(event["menuMode"])));
    else
      throw std::runtime_error("\"menuMode\" needs the UI object (a menu offered first)");
  }
  if (event.contains("hudDataModel")) quick.hudPublished = event["hudDataModel"].get<bool>();
  if (event.contains("pipboy")) quick.pipboyPublished = event["pipboy"].get<bool>();
  if (event.contains("disabled")) quick.disabled = event["disabled"].get<bool>();
  if (event.contains("controlEnabled")) quick.controlEnabled = event["controlEnabled"].get<bool>();
  if (event.contains("gameAccepts")) quick.gameAccepts = event["gameAccepts"].get<bool>();
  PublishQuickGlobals();
}

QuickCall CurrentQuickCall() { return t_trace.call; }

// Appends a step to this thread's trace, preceded by "ref+" or "ref-" if the container's count
// crossed the baseline since the last step. Count changes are noticed only here and in EndCall, so
// their place is exact only to within two neighbouring steps.
void NoteQuickStep(const char* step) {
  if (Quick().threaded || t_trace.call == QuickCall::kNone) return;
  // The container reference is held from its lookup until its count drops back.
  bool held = ReferenceCountOf(Quick().container) > t_trace.baseline;
  if (held != t_trace.referenceHeld) {
    t_trace.steps.push_back(held ? "ref+" : "ref-");
    t_trace.referenceHeld = held;
  }
  if (t_trace.afterGame)
    ReportFault(std::string(CallName(t_trace.call)) + ": " + step +
                " after the game's own function ran");
  t_trace.steps.push_back(step);
  if (std::string(step) == "game") {
    ++t_trace.gameCalls;
    // The button call is left out because its allowed order "lock, game, unlock" continues after
    // the game's function.
    if (t_trace.call == QuickCall::kSelection) t_trace.afterGame = true;
  }
}

// Maps an address inside the published block back to its record. The result points into the
// entries vector, so it is valid only until that vector changes.
QuickEntry* QuickEntryAt(const void* entry) {
  QuickState& quick = Quick();
  auto at = static_cast<const unsigned char*>(entry);
  if (!quick.entriesBlock || at < quick.entriesBlock) return nullptr;
  std::size_t offset = static_cast<std::size_t>(at - quick.entriesBlock);
  // Refuses an address in the middle of an entry or beyond the current list; the limit is the
  // present size, not the capacity, so a slot vacated by a removal gives null.
  if (offset % ql::kEntrySize != 0 || offset / ql::kEntrySize >= quick.entries.size())
    return nullptr;
  return &quick.entries[offset / ql::kEntrySize];
}

bool HoldsQuickContainerLock() {
  QuickState& quick = Quick();
  const void* lock = quick.pluginLock.load();
  // ObserveLock ignores locks while the container is closed, so the plugin's lock may be held
  // without having been adopted; here it is looked for among the locks this thread holds.
  if (!lock) {
    for (const void* held : Locks().HeldByThisThread()) {
      if (Locks().Named(held)) continue;
      const void* expected = nullptr;
      if (quick.pluginLock.compare_exchange_strong(expected, held))
        Locks().Name(held, "the quick-container lock");
      // Only the first unnamed lock is a candidate, whether or not the exchange succeeded.
      break;
    }
    // Read again because another thread may have adopted a lock first; the answer then depends on
    // whether this thread holds that one.
    lock = quick.pluginLock.load();
  }
  return lock && Locks().HeldByThisThread(lock);
}

void RunQuickContainerUpdate() {
  QuickState& quick = Quick();
  if (!quick.open) throw std::runtime_error("no quick container is open (\"quick-container\")");
  BeginCall(QuickCall::kSelection);
  std::uint64_t answer = CallElementSlot(quick.element);
  // Has to be read before EndCall, which clears the trace.
  int gameCalls = t_trace.gameCalls;
  EndCall();
  // EndCall accepts a selection call without steps, so this count is what reports a hook that
  // never reached the game's function.
  if (!quick.threaded && gameCalls != 1)
    ReportFault("the quick-container element's own slot 4 ran " + std::to_string(gameCalls) +
                " times, not once");
  if (answer != kElementSlotAnswer)
    ReportFault("the quick-container hook did not answer what the game's slot 4 answered");
}

// Runs the two calls with separate traces and baselines, so a reference kept by the first is
// reported against it and not blamed on the second. A refused event never reaches the button slot.
void RunQuickInput(const Json& event) {
  QuickState& quick = Quick();
  if (!quick.open) throw std::runtime_error("no quick container is open (\"quick-container\")");
  InputEvent input(event);
  BeginCall(QuickCall::kShouldHandle);
  bool accepted = CallShouldHandle(quick.handler, input.Block());
  EndCall();
  AddRecord(Json{{"accepted", accepted}});
  if (!accepted) return;
  BeginCall(QuickCall::kButton);
  CallButton(quick.handler, input.Block());
  EndCall();
}

void CheckQuickAfterEvent() {
  QuickState& quick = Quick();
  for (auto& [thread, scopes] : quick.scopes)
    if (!scopes.empty())
      ReportFault(
          "thread reference scope left open after the event (IncTLSRef without DecTLSRef, " +
          std::to_string(scopes.size()) + ")");
  // Cleared after reporting, so a scope left open is reported for one event and not again after
  // each later one.
  quick.scopes.clear();
}

}  // namespace sim

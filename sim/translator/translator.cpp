/*
 * Simulates the game's translator in static buffers and audits the table that the plugin fills in.
 * ResetTranslator wires the path the plugin follows, from the manager variable through the manager
 * and the state holder to FakeGetState, which answers the translator's buffer; it must run before
 * ConfigureTranslator, which otherwise throws. The plugin writes entries and a grown array
 * straight into that buffer, and the lookups here read it raw. CheckTranslatorAfterEvent checks
 * the shape first, then compares the array and the string references with those remembered in
 * TranslatorState and tells the heap and the string pool what changed.
 */
#include "translator/translator.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "engine/block_io.h"
#include "engine/crc32.h"
#include "engine/game_heap.h"
#include "engine/ms_abi.h"
#include "engine/report.h"
#include "engine/string_pool.h"
#include "engine/text.h"
#include "game/game_functions.h"
#include "reading/members.h"
#include "translator/game_pointer.h"
#include "translator/utf16.h"

namespace sim {
namespace {

// The game's layouts, from the table's start.
constexpr std::size_t kTableOffset = 0x20;  // in the translator
// These count from the table's start, so the entries pointer lies at 0x20 + 0x28 = 0x48 in the
// translator and ends at 0x50, inside its 0x80 bytes.
constexpr std::size_t kCapacity = 0x0C;
constexpr std::size_t kFreeCount = 0x10;
constexpr std::size_t kFreeOffset = 0x14;
constexpr std::size_t kEndOfChain = 0x18;
constexpr std::size_t kEntries = 0x28;
constexpr std::size_t kEntrySize = 24;
constexpr std::size_t kEntryKey = 0x00;
constexpr std::size_t kEntryText = 0x08;
// The link also tells whether an entry is in use: null means free, so the last entry of a chain
// holds the end-of-chain marker's address instead of null.
constexpr std::size_t kEntryNext = 0x10;
constexpr std::size_t kStateHolder = 0x10;  // in the manager
constexpr std::size_t kHolderSlots = 8;
constexpr std::size_t kGetStateSlot = 3;
constexpr std::uint32_t kTranslatorState = 1;

// The buffers hold each other's addresses, so the state must stay in one place; State() keeps it
// in a static, and a reset assigns over it and then writes the addresses anew.
struct TranslatorState {
  bool started = false;
  alignas(16) unsigned char manager[0x40] = {};
  alignas(16) unsigned char holder[0x20] = {};
  alignas(16) unsigned char translator[0x80] = {};
  alignas(16) unsigned char endOfChain[kEntrySize] = {};  // the game's sentinel entry
  // Serves as the holder's virtual table: its address is the holder's first word.
  const void* holderTable[kHolderSlots] = {};
  void* ownManagerVariable = nullptr;
  void** managerVariable = nullptr;
  bool answersTranslator = true;
  const void* array = nullptr;       // the entry array the game owns
  std::map<const void*, int> owned;  // game-string references the table holds
  bool broken = false;               // a fault was reported; stop checking
};

TranslatorState& State() {
  static TranslatorState state;
  return state;
}

unsigned char* Table() { return State().translator + kTableOffset; }

// A refused call reports its fault and still returns, with null, so the caller sees the same
// answer as when answersTranslator is off.
void* SIM_GAMECALL FakeGetState(void* holder, std::uint32_t which) noexcept {
  void* answer = nullptr;
  Guarded("the Scaleform state holder's entry 3", [&] {
    TranslatorState& state = State();
    if (holder != state.holder) {
      ReportFault("the Scaleform state holder's entry 3 was called on another object");
      return;
    }
    if (which != kTranslatorState) {
      ReportFault("the Scaleform state holder was asked for state " + std::to_string(which) +
                  ", not for the translator (1)");
      return;
    }
    if (state.answersTranslator) answer = state.translator;
  });
  return answer;
}

// Gives the table a fresh array of free entries, or none at all for capacity 0. It overwrites the
// old entries pointer without returning that block, so callers use it only while the table has no
// array.
void SetArray(std::uint32_t capacity) {
  TranslatorState& state = State();
  unsigned char* table = Table();
  void* entries = nullptr;
  if (capacity) {
    entries =
        Heap().AllocateForGame(std::size_t{capacity} * kEntrySize, "the translator's entry array");
    for (std::uint32_t i = 0; i < capacity; ++i) {
      auto* entry = static_cast<unsigned char*>(entries) + i * kEntrySize;
      PutPointer(entry, kEntryKey, nullptr);
      PutPointer(entry, kEntryText, nullptr);
      PutPointer(entry, kEntryNext, nullptr);
    }
  }
  Put<std::uint32_t>(table, kCapacity, capacity);
  Put<std::uint32_t>(table, kFreeCount, capacity);
  // The search for a free entry walks down from here, so an empty table starts it one past the
  // last entry: with capacity 8 the first entry tried is 7.
  Put<std::uint32_t>(table, kFreeOffset, capacity);
  PutPointer(table, kEndOfChain, state.endOfChain);
  PutPointer(table, kEntries, entries);
  // Remembered so that the check after an event can tell the game's own array from one the plugin
  // put in its place.
  state.array = entries;
}

struct EntryView {
  const void* key;
  const void* text;
  const void* next;
};

EntryView EntryAt(const void* entries, std::size_t index) {
  auto* entry = static_cast<const unsigned char*>(entries) + index * kEntrySize;
  return {GetPointer(entry, kEntryKey), GetPointer(entry, kEntryText),
          GetPointer(entry, kEntryNext)};
}

// The entry's index, or -1 for an address that is no entry of the array.
long long IndexOf(const void* entries, std::uint32_t capacity, const void* at) {
  // Both bounds matter: the comparison with base keeps the unsigned difference from wrapping, and
  // the quotient check refuses the address just past the end. With capacity 4, base + 48 is entry
  // 2, base + 50 is no entry start, and base + 96 would be entry 4 and gives -1.
  auto base = reinterpret_cast<std::uintptr_t>(entries);
  auto p = reinterpret_cast<std::uintptr_t>(at);
  if (p < base || (p - base) % kEntrySize != 0 || (p - base) / kEntrySize >= capacity) return -1;
  return static_cast<long long>((p - base) / kEntrySize);
}

std::string KeyText(const void* key) { return key ? Strings().TextOf(key) : std::string(); }

// The table against the game's own rule: a chain starts at its home entry
// and holds only keys of that home, each entry in use lies on exactly one
// chain, the end-of-chain marker ends every chain, the free count is the
// number of free entries, and every entry from the free offset up is in use
// (the search for a free entry walks down from there and nothing is freed).
bool CheckShape(std::string* why) {
  TranslatorState& state = State();
  const unsigned char* table = Table();
  auto capacity = Get<std::uint32_t>(table, kCapacity);
  auto freeCount = Get<std::uint32_t>(table, kFreeCount);
  auto freeOffset = Get<std::uint32_t>(table, kFreeOffset);
  const void* entries = GetPointer(table, kEntries);
  if (GetPointer(table, kEndOfChain) != state.endOfChain) {
    *why = "the translator's end-of-chain marker was changed";
    return false;
  }
  if (!entries) {
    if (capacity != 0) {
      *why =
          "the translator's table has no entry array but a capacity of " + std::to_string(capacity);
      return false;
    }
    return true;
  }
  // The home entry is found by masking with capacity - 1, which reaches each entry only for a
  // power of two. With 8 entries the mask is 7, and a hash of 45 has home 5.
  if (capacity == 0 || (capacity & (capacity - 1)) != 0) {
    *why = "the translator's capacity " + std::to_string(capacity) + " is not a power of two";
    return false;
  }
  // The block's size is checked before an entry is read, so a capacity larger than the array
  // cannot lead the loops below outside it.
  const GameHeap::Block* block = Heap().Find(entries);
  if (!block || block->size < std::size_t{capacity} * kEntrySize) {
    *why = "the translator's entry array is no game heap block of " +
           std::to_string(std::size_t{capacity} * kEntrySize) + " bytes";
    return false;
  }
  auto home = [&](const void* key) { return TranslatorHash(key) & (capacity - 1); };
  std::uint32_t used = 0;
  for (std::uint32_t i = 0; i < capacity; ++i) {
    EntryView entry = EntryAt(entries, i);
    if (!entry.next) continue;
    ++used;
    // Every link in use is checked here, before a chain is followed; the walk below relies on it
    // and converts IndexOf's answer without testing for -1.
    if (entry.next != state.endOfChain && IndexOf(entries, capacity, entry.next) < 0) {
      *why = "entry " + std::to_string(i) + " of the translator's table links outside the array";
      return false;
    }
  }
  if (freeCount != capacity - used) {
    *why = "the translator's free count is " + std::to_string(freeCount) + " with " +
           std::to_string(capacity - used) + " entries free";
    return false;
  }
  if (freeOffset > capacity) {
    *why = "the translator's free offset " + std::to_string(freeOffset) + " lies past its " +
           std::to_string(capacity) + " entries";
    return false;
  }
  // With capacity 8 and free offset 5, entries 5, 6 and 7 must be in use, while entry 4 may be
  // either. A free entry above the offset would never be found again.
  for (std::uint32_t i = freeOffset; i < capacity; ++i)
    if (!EntryAt(entries, i).next) {
      *why = "the translator's free offset is " + std::to_string(freeOffset) + " but entry " +
             std::to_string(i) + " above it is free";
      return false;
    }
  // Walk each chain from its head, the entry holding a key of its own home.
  std::vector<bool> onChain(capacity, false);
  for (std::uint32_t head = 0; head < capacity; ++head) {
    EntryView first = EntryAt(entries, head);
    // An entry in use whose key has another home is a later link of some other chain, so no walk
    // starts from it.
    if (!first.next || home(first.key) != head) continue;
    const std::string chain = "the translator's chain of entry " + std::to_string(head);
    const void* at = static_cast<const unsigned char*>(entries) + head * kEntrySize;
    while (at != state.endOfChain) {
      auto index = static_cast<std::size_t>(IndexOf(entries, capacity, at));
      EntryView entry = EntryAt(entries, index);
      if (!entry.next) {
        *why = chain + " leads to entry " + std::to_string(index) + ", which is free";
        return false;
      }
      // This also ends the walk on a cycle: a link back to an earlier entry of the same chain
      // finds it marked already.
      if (onChain[index]) {
        *why = chain + " runs into entry " + std::to_string(index) + ", already on a chain";
        return false;
      }
      if (home(entry.key) != head) {
        *why = chain + " holds \"" + KeyText(entry.key) + "\", whose home is entry " +
               std::to_string(home(entry.key));
        return false;
      }
      onChain[index] = true;
      at = entry.next;
    }
  }
  // Catches entries the walks did not reach, such as a key whose home entry is free or whose chain
  // does not link to it. A lookup of such a key would miss it.
  for (std::uint32_t i = 0; i < capacity; ++i) {
    EntryView entry = EntryAt(entries, i);
    if (entry.next && !onChain[i]) {
      *why = "the translator's entry for \"" + KeyText(entry.key) +
             "\" is not on the chain of its home entry";
      return false;
    }
  }
  return true;
}

// The translation of the key, by the game's own lookup; false when absent.
bool Lookup(const void* key, const void** text) {
  // Keys are compared by address, not by text, so the caller must pass the string's pool entry. On
  // false, *text is left as it was.
  TranslatorState& state = State();
  const unsigned char* table = Table();
  auto capacity = Get<std::uint32_t>(table, kCapacity);
  const void* entries = GetPointer(table, kEntries);
  if (!entries || !key || capacity == 0) return false;
  const void* at = static_cast<const unsigned char*>(entries) +
                   (TranslatorHash(key) & (capacity - 1)) * kEntrySize;
  if (!EntryAt(entries, static_cast<std::size_t>(IndexOf(entries, capacity, at))).next)
    return false;
  // The step limit ends the loop on a cyclic chain, because a lookup may run before the shape
  // check has seen the plugin's latest changes.
  for (std::uint32_t steps = 0; at != state.endOfChain && steps <= capacity; ++steps) {
    long long index = IndexOf(entries, capacity, at);
    if (index < 0) return false;
    EntryView entry = EntryAt(entries, static_cast<std::size_t>(index));
    if (entry.key == key) {
      *text = entry.text;
      return true;
    }
    at = entry.next;
  }
  return false;
}

}  // namespace

// The address is hashed, not the characters, so a key's home entry can differ from one run to the
// next.
std::uint32_t TranslatorHash(const void* key) {
  return Crc32Of64(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key)), 0);
}

void** ScaleformManagerVariable() { return State().managerVariable; }

void ResetTranslator() {
  TranslatorState& state = State();
  // This must come first: it clears the buffers and the remembered ownership, and the addresses
  // stored below would be lost if it ran later.
  state = TranslatorState{};
  state.started = true;
  for (std::size_t slot = 0; slot < kHolderSlots; ++slot)
    state.holderTable[slot] =
        slot == kGetStateSlot ? reinterpret_cast<const void*>(&FakeGetState)
                              : GameFunctionOrUnexpected(
                                    "ScaleformStateHolder[" + std::to_string(slot) + "]",
                                    "the Scaleform state holder's entry " + std::to_string(slot));
  PutPointer(state.holder, 0, state.holderTable);
  PutPointer(state.manager, kStateHolder, state.holder);
  SetArray(0);
  state.managerVariable = GamePointerVariable("g_scaleformManager", &state.ownManagerVariable);
  *state.managerVariable = state.manager;
}

void ConfigureTranslator(const Json& event) {
  TranslatorState& state = State();
  if (!state.started) throw std::runtime_error("\"translator\" needs a game start first");
  for (const auto& [name, value] : event.items())
    if (name != "do" && name != "manager" && name != "translator" && name != "capacity")
      throw std::runtime_error("\"translator\" has no member \"" + name + "\"");
  if (event.contains("manager"))
    *state.managerVariable = event["manager"].get<bool>() ? state.manager : nullptr;
  if (event.contains("translator")) state.answersTranslator = event["translator"].get<bool>();
  if (event.contains("capacity")) {
    std::uint64_t capacity = ReadNumber(event["capacity"]);
    // Zero passes, since 0 & (0 - 1) is 0, and leaves the table without an array. 6 & 5 is 4, so 6
    // is refused.
    if (capacity > (1u << 20) || (capacity & (capacity - 1)) != 0)
      throw std::runtime_error("\"capacity\" must be 0 or a power of two up to 2^20");
    // Replacing an existing array would drop its block and the strings its entries hold.
    if (GetPointer(Table(), kEntries))
      throw std::runtime_error("\"capacity\" applies only to a table without an entry array");
    SetArray(static_cast<std::uint32_t>(capacity));
  }
}

bool LookupTranslation(const std::u16string& key, const void** text) {
  if (!State().started) return false;
  // A key with no wide entry in the pool cannot be in the table, so the lookup is skipped.
  const void* entry = Strings().FindWide(key);
  return entry && Lookup(entry, text);
}

Json TranslateRecord(const std::string& key) {
  Json record{{"translate", key}};
  const void* text = nullptr;
  // The pool may have no entry for the key; Lookup answers false for a null key.
  if (!State().started || !Lookup(Strings().FindWide(Utf16Of(key)), &text)) {
    record["found"] = false;
    return record;
  }
  record["text"] = KeyText(text);
  return record;
}

Json TranslationsRecord() {
  const unsigned char* table = Table();
  auto capacity = Get<std::uint32_t>(table, kCapacity);
  const void* entries = GetPointer(table, kEntries);
  std::vector<std::pair<std::string, std::string>> pairs;
  if (entries)
    for (std::uint32_t i = 0; i < capacity; ++i) {
      EntryView entry = EntryAt(entries, i);
      if (entry.next) pairs.emplace_back(KeyText(entry.key), KeyText(entry.text));
    }
  // The order in the array follows from the strings' addresses; sorting by text keeps the record
  // the same between runs.
  std::sort(pairs.begin(), pairs.end());
  Json list = Json::array();
  for (const auto& [key, text] : pairs) list.push_back(Json::array({key, text}));
  return Json{{"translations",
               {{"capacity", capacity},
                {"free", Get<std::uint32_t>(table, kFreeCount)},
                {"entries", list}}}};
}

void CheckTranslatorAfterEvent() {
  TranslatorState& state = State();
  // After one shape fault the checks stay off until the next reset, since one damaged table would
  // otherwise be reported after every event.
  if (!state.started || state.broken) return;
  std::string why;
  if (!CheckShape(&why)) {
    state.broken = true;
    ReportFault(why);
    return;
  }
  const unsigned char* table = Table();
  const void* entries = GetPointer(table, kEntries);
  if (entries != state.array) {
    // A grown table: the new array is the game's now; the old one must be gone.
    if (state.array && Heap().Find(state.array))
      ReportFault("the translator's old entry array was not returned to the game heap");
    Heap().GameTakes(entries);
    state.array = entries;
  }
  // Counts references, not strings: a string that is the key of one entry and the text of another
  // counts twice.
  std::map<const void*, int> now;
  auto capacity = Get<std::uint32_t>(table, kCapacity);
  if (entries)
    for (std::uint32_t i = 0; i < capacity; ++i) {
      EntryView entry = EntryAt(entries, i);
      if (!entry.next) continue;
      if (entry.key) ++now[entry.key];
      if (entry.text) ++now[entry.text];
    }
  std::set<const void*> all;
  // The union of both maps is needed to see strings that only appeared and strings that only
  // vanished. It is a separate set because now[p] and state.owned[p] insert a zero for a missing
  // string.
  for (const auto& [p, n] : now) all.insert(p);
  for (const auto& [p, n] : state.owned) all.insert(p);
  for (const void* p : all) {
    int diff = now[p] - state.owned[p];
    // Each added reference is adopted on its own: a string held once before and three times now
    // gives diff 2 and two calls. The first refusal is reported and ends the loop for that string.
    for (; diff > 0; --diff)
      if (!Strings().GameAdopts(p)) {
        ReportFault("the translator's table holds \"" + KeyText(p) +
                    "\" without a reference the plugin made");
        break;
      }
    if (diff < 0) {
      ReportFault("a game string the translator's table held (\"" + KeyText(p) +
                  "\") is gone from it");
      for (; diff < 0; ++diff) Strings().GameDrops(p);
    }
  }
  // The new counts become the baseline even after a fault, so the same difference is not reported
  // again. The zeros that the comparison inserted are then removed.
  state.owned = std::move(now);
  std::erase_if(state.owned, [](const auto& item) { return item.second == 0; });
}

}  // namespace sim

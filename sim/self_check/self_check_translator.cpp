// The translation side's self-check: the resource stream, wide strings and
// the translator driven through the addresses the plugin calls, without the
// plugin, with right and wrong use, so that each check is seen to fire.
#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "engine/block_io.h"
#include "engine/crc32.h"
#include "engine/game_globals.h"
#include "engine/game_heap.h"
#include "engine/report.h"
#include "engine/string_pool.h"
#include "game_process/game_world.h"
#include "machine/files.h"
#include "self_check/self_check.h"
#include "translator/resource_stream.h"
#include "translator/translator.h"

namespace sim {
namespace {

using Construct = void*(SIM_GAMECALL*)(void*, const char*, std::uint32_t, std::uint32_t, bool);
using StreamCall = void(SIM_GAMECALL*)(void*);
using IsValid = bool(SIM_GAMECALL*)(void*);
using Read = std::uint64_t(SIM_GAMECALL*)(void*, void*, std::uint64_t);
using CtorW = void*(SIM_GAMECALL*)(void**, const char16_t*);
using Release = void(SIM_GAMECALL*)(void**);
using GetState = void*(SIM_GAMECALL*)(void*, std::uint32_t);

struct Stream {
  alignas(16) unsigned char bytes[48] = {};
};

void CheckStream(Check& check) {
  auto construct = FakeAs<Construct>("BSResourceNiBinaryStream::Construct");
  auto destroy = FakeAs<StreamCall>("BSResourceNiBinaryStream::Destroy");
  auto isValid = FakeAs<IsValid>("BSResourceNiBinaryStream::IsValid");
  auto read = FakeAs<Read>("BSResourceNiBinaryStream::Read");
  if (!WriteFile("Data/SelfCheck/sub/three.bin", "ABC") ||
      !WriteFile("Data/SelfCheck/empty.bin", ""))
    throw std::runtime_error("cannot write the self-check's files under Data/SelfCheck");

  Stream s;
  const void* table = &check;  // any word: the stream leaves it alone
  PutPointer(s.bytes, 0, table);
  construct(s.bytes, "SelfCheck\\sub\\three.bin", 0, 0, false);
  check.Expect(GetPointer(s.bytes, 0) == table, "the virtual table word stays the caller's");
  check.Expect(isValid(s.bytes), "a file in a subfolder opens");
  char buffer[4] = {};
  check.Expect(read(s.bytes, buffer, 2) == 2 && std::memcmp(buffer, "AB", 2) == 0, "reads 2");
  check.Expect(read(s.bytes, buffer, 2) == 1 && buffer[0] == 'C', "the last byte alone");
  check.Expect(read(s.bytes, buffer, 2) == 0, "nothing at the end");
  check.Expect(Get<std::uint64_t>(s.bytes, 0x20) == 3, "the position at 0x20");
  destroy(s.bytes);

  construct(s.bytes, "SelfCheck\\empty.bin", 0, 0, false);
  check.Expect(isValid(s.bytes) && read(s.bytes, buffer, 2) == 0, "a file of 0 bytes is valid");
  destroy(s.bytes);
  construct(s.bytes, "SelfCheck\\missing.bin", 0, 0, false);
  check.Expect(!isValid(s.bytes), "a missing file is not valid");
  check.ExpectFault("not valid", [&] { read(s.bytes, buffer, 2); });
  destroy(s.bytes);
  MarkDataFileUnreadable("SelfCheck/sub/three.bin");
  construct(s.bytes, "SelfCheck\\sub\\three.bin", 0, 0, false);
  check.Expect(!isValid(s.bytes), "an unreadable file is not valid");
  destroy(s.bytes);

  check.ExpectFault("not constructed", [&] { read(s.bytes, buffer, 2); });
  check.ExpectFault("not constructed", [&] { isValid(s.bytes); });
  check.ExpectFault("not constructed", [&] { destroy(s.bytes); });
  check.ExpectFault("0, 0, false", [&] {
    construct(s.bytes, "SelfCheck\\empty.bin", 1, 0, false);
    destroy(s.bytes);
  });
  check.ExpectFault("did not destroy: SelfCheck\\empty.bin", [&] {
    construct(s.bytes, "SelfCheck\\empty.bin", 0, 0, false);
    CheckStreamsAfterEvent();
  });
  RemoveTree("Data/SelfCheck");
}

void CheckWideStrings(Check& check) {
  auto ctorW = FakeAs<CtorW>("BSFixedString::ctor_w");
  auto release = FakeAs<Release>("BSFixedString::Release");
  void* a = nullptr;
  void* b = nullptr;
  void* empty = &check;
  ctorW(&a, u"$val");
  ctorW(&b, u"$val");
  ctorW(&empty, u"");
  check.Expect(a && a == b, "equal wide texts share one entry");
  check.Expect(empty == nullptr, "the empty text has no entry");
  check.Expect(Strings().FindWide(u"$val") == a, "found by its text");
  check.Expect(Strings().TextOf(a) == "$val", "its text");
  release(&a);
  release(&b);
  check.ExpectFault("does not hold", [&] {
    void* again = const_cast<void*>(Strings().FindWide(u"$val"));
    release(&again);
  });
}

struct Table {
  unsigned char* bytes;
  void* Entries() const { return const_cast<void*>(GetPointer(bytes, 0x28)); }
  unsigned char* Entry(std::uint32_t i) const {
    return static_cast<unsigned char*>(Entries()) + 24 * i;
  }
};

// The translator as the plugin finds it, with an 8-entry array of the plugin's.
Table PluginTable(Check& check) {
  void* manager = *ScaleformManagerVariable();
  void* holder = const_cast<void*>(GetPointer(manager, 0x10));
  auto getState =
      reinterpret_cast<GetState>(const_cast<void*>(GetPointer(GetPointer(holder, 0), 8 * 3)));
  auto* translator = static_cast<unsigned char*>(getState(holder, 1));
  check.Expect(translator != nullptr, "entry 3 answers the translator");
  Table table{translator + 0x20};
  void* entries = FakeHeapAllocate(Globals().mainHeap, 8 * 24, 0, false);
  std::memset(entries, 0, 8 * 24);
  Put<std::uint32_t>(table.bytes, 0x0C, 8);
  Put<std::uint32_t>(table.bytes, 0x10, 8);
  Put<std::uint32_t>(table.bytes, 0x14, 8);
  PutPointer(table.bytes, 0x28, entries);
  return table;
}

// Stores the pair in its home entry, as the plugin would.
void StoreAtHome(const Table& table, const void* key, const void* text) {
  unsigned char* entry = table.Entry(TranslatorHash(key) & 7);
  PutPointer(entry, 0, key);
  PutPointer(entry, 8, text);
  PutPointer(entry, 16, GetPointer(table.bytes, 0x18));
  Put<std::uint32_t>(table.bytes, 0x10, Get<std::uint32_t>(table.bytes, 0x10) - 1);
}

void CheckTranslator(Check& check) {
  auto ctorW = FakeAs<CtorW>("BSFixedString::ctor_w");
  auto getState = [](void* holder, std::uint32_t which) {
    return reinterpret_cast<GetState>(const_cast<void*>(GetPointer(GetPointer(holder, 0), 8 * 3)))(
        holder, which);
  };
  void* manager = *ScaleformManagerVariable();
  check.Expect(manager != nullptr, "g_scaleformManager is set");
  void* holder = const_cast<void*>(GetPointer(manager, 0x10));
  check.ExpectFault("not for the translator", [&] { getState(holder, 2); });

  Table table = PluginTable(check);
  void* key = nullptr;
  void* text = nullptr;
  ctorW(&key, u"$val");
  ctorW(&text, u"Value");
  StoreAtHome(table, key, text);
  check.ExpectFaults({}, [&] { CheckTranslatorAfterEvent(); });
  check.Expect(Strings().PluginHeld().empty(), "the table's strings are the game's now");
  check.Expect(Heap().PluginHeld().empty(), "and so is its array");
  check.Expect(TranslateRecord("$val").value("text", "") == "Value", "the lookup finds it");
  check.Expect(TranslateRecord("$wt").value("found", true) == false, "and no other key");
}

void CheckTranslatorForeign(Check& check) {
  Table table = PluginTable(check);
  // A string the plugin made no reference for (it gave its one back).
  void* foreign = nullptr;
  FakeAs<CtorW>("BSFixedString::ctor_w")(&foreign, u"$foreign");
  void* given = foreign;
  FakeAs<Release>("BSFixedString::Release")(&given);
  StoreAtHome(table, foreign, nullptr);
  check.ExpectFault("without a reference the plugin made", [&] { CheckTranslatorAfterEvent(); });
}

void CheckTranslatorShape(Check& check) {
  Table table = PluginTable(check);
  Put<std::uint32_t>(table.bytes, 0x10, 7);
  check.ExpectFault("free count", [&] { CheckTranslatorAfterEvent(); });
}

void CheckTranslatorChains(Check& check) {
  Table table = PluginTable(check);
  auto ctorW = FakeAs<CtorW>("BSFixedString::ctor_w");
  void* key = nullptr;
  ctorW(&key, u"$val");
  // In use, but one entry past its home: on no chain.
  unsigned char* entry = table.Entry((TranslatorHash(key) + 1) & 7);
  PutPointer(entry, 0, key);
  PutPointer(entry, 16, GetPointer(table.bytes, 0x18));
  Put<std::uint32_t>(table.bytes, 0x10, 7);
  check.ExpectFault("not on the chain of its home entry", [&] { CheckTranslatorAfterEvent(); });
  FakeAs<Release>("BSFixedString::Release")(&key);
  FakeHeapFree(Globals().mainHeap, table.Entries(), false);
}

// A wide key of the form "$k<n>" whose home entry in an 8-entry table
// `wanted` accepts (and that is none of `other`); the keys tried on the way
// are given back.
void* KeyWithHome(Check& check, const std::function<bool(std::uint32_t)>& wanted,
                  std::initializer_list<const void*> other = {}) {
  auto ctorW = FakeAs<CtorW>("BSFixedString::ctor_w");
  auto release = FakeAs<Release>("BSFixedString::Release");
  for (int n = 0; n < 4096; ++n) {
    std::u16string text = u"$k";
    for (char c : std::to_string(n)) text += static_cast<char16_t>(c);
    void* key = nullptr;
    ctorW(&key, text.c_str());
    bool taken = std::find(other.begin(), other.end(), key) != other.end();
    if (!taken && wanted(TranslatorHash(key) & 7)) return key;
    release(&key);
  }
  check.Expect(false, "a key with the wanted home entry");
  return nullptr;
}

void SetEntry(const Table& table, std::uint32_t index, const void* key, const void* next) {
  unsigned char* entry = table.Entry(index);
  PutPointer(entry, 0, key);
  PutPointer(entry, 8, nullptr);
  PutPointer(entry, 16, next);
}

void SetFree(const Table& table, std::uint32_t count, std::uint32_t offset) {
  Put<std::uint32_t>(table.bytes, 0x10, count);
  Put<std::uint32_t>(table.bytes, 0x14, offset);
}

// Three keys, a and o of one home h below 6, then b of home 7. The game puts a
// at h, o at 7 behind it, and for b moves o on to 6 and puts b at its home 7.
// A plugin that took o for a key of b's chain would link b behind o instead:
// every key can still be reached from its home, but the chain of h holds a key
// of another home.
void CheckTranslatorForeignChain(Check& check) {
  Table table = PluginTable(check);
  const void* end = GetPointer(table.bytes, 0x18);
  void* a = KeyWithHome(check, [](std::uint32_t home) { return home < 6; });
  const std::uint32_t h = TranslatorHash(a) & 7;
  void* o = KeyWithHome(check, [h](std::uint32_t home) { return home == h; }, {a});
  void* b = KeyWithHome(check, [](std::uint32_t home) { return home == 7; }, {a, o});
  if (!a || !o || !b) return;
  SetEntry(table, h, a, table.Entry(6));
  SetEntry(table, 6, o, end);
  SetEntry(table, 7, b, end);
  SetFree(table, 5, 6);
  check.ExpectFaults({}, [&] { CheckTranslatorAfterEvent(); });
  for (const void* key : {a, o, b})
    check.Expect(!TranslateRecord(Strings().TextOf(key)).contains("found"),
                 "the game's lookup finds " + Strings().TextOf(key));

  SetEntry(table, h, a, table.Entry(7));
  SetEntry(table, 7, o, table.Entry(6));
  SetEntry(table, 6, b, end);
  check.ExpectFault("whose home is entry 7", [&] { CheckTranslatorAfterEvent(); });
}

// A chain that never meets the end-of-chain marker.
void CheckTranslatorCycle(Check& check) {
  Table table = PluginTable(check);
  void* a = KeyWithHome(check, [](std::uint32_t) { return true; });
  if (!a) return;
  const std::uint32_t h = TranslatorHash(a) & 7;
  SetEntry(table, h, a, table.Entry(h));
  SetFree(table, 7, 8);
  check.ExpectFault("already on a chain", [&] { CheckTranslatorAfterEvent(); });
  FakeAs<Release>("BSFixedString::Release")(&a);
  FakeHeapFree(Globals().mainHeap, table.Entries(), false);
}

// Every entry from the free offset up must be in use: the game's search for
// a free entry walks down from there.
void CheckTranslatorFreeOffset(Check& check) {
  Table table = PluginTable(check);
  void* a = KeyWithHome(check, [](std::uint32_t home) { return home < 7; });
  if (!a) return;
  SetEntry(table, TranslatorHash(a) & 7, a, GetPointer(table.bytes, 0x18));
  SetFree(table, 7, 7);
  check.ExpectFault("above it is free", [&] { CheckTranslatorAfterEvent(); });
  FakeAs<Release>("BSFixedString::Release")(&a);
  FakeHeapFree(Globals().mainHeap, table.Entries(), false);
}

void CheckTranslatorArrays(Check& check) {
  Table first = PluginTable(check);
  CheckTranslatorAfterEvent();
  // A grown array whose predecessor stays allocated.
  void* second = FakeHeapAllocate(Globals().mainHeap, 16 * 24, 0, false);
  std::memset(second, 0, 16 * 24);
  Put<std::uint32_t>(first.bytes, 0x0C, 16);
  Put<std::uint32_t>(first.bytes, 0x10, 16);
  Put<std::uint32_t>(first.bytes, 0x14, 16);
  PutPointer(first.bytes, 0x28, second);
  check.ExpectFault("old entry array was not returned", [&] { CheckTranslatorAfterEvent(); });
}

}  // namespace

void TranslatorSelfCheck(ScenarioContext& context, const Json&) {
  struct Case {
    const char* name;
    void (*run)(Check&);
  };
  static const Case kCases[] = {
      {"resource-stream", &CheckStream},
      {"wide-strings", &CheckWideStrings},
      {"translator", &CheckTranslator},
      {"translator-foreign", &CheckTranslatorForeign},
      {"translator-shape", &CheckTranslatorShape},
      {"translator-chains", &CheckTranslatorChains},
      {"translator-foreign-chain", &CheckTranslatorForeignChain},
      {"translator-cycle", &CheckTranslatorCycle},
      {"translator-free-offset", &CheckTranslatorFreeOffset},
      {"translator-arrays", &CheckTranslatorArrays},
  };
  for (const Case& c : kCases) {
    StartGameWorld(GameGlobals{});
    AddRecord(Json{{"self-check", c.name}});
    Check check(c.name, &context);
    c.run(check);
    check.Expect(Strings().PluginHeld().empty(), "game strings left held");
    AddRecord(
        Json{{"self-check", c.name}, {"checks", check.Count()}, {"failed", check.Failures()}});
  }
  // The start's own translator is gone; the next start makes a new one.
  StartGameWorld(GlobalsFromImage());
}

}  // namespace sim

// The world's self-check: reads the world's objects at the game's offsets,
// written out here a second time so that a slip in either copy shows, and
// drives the world's fakes through the addresses the game image calls, with
// right and with wrong arguments.
#include <atomic>
#include <cstdint>
#include <cstring>

#include "context/scenario_context.h"
#include "engine/game_heap.h"
#include "engine/ms_abi.h"
#include "engine/report.h"
#include "image/image_layout.h"
#include "self_check/self_check.h"
#include "world/world_api.h"
#include "world/world_calls.h"

namespace sim {
namespace {

// Calls a virtual method the way the game does: the first eight bytes at object point to the table
// of functions, slot picks one, and object goes along as the hidden first argument. An interface
// embedded in a form has its own table, so callers pass form plus offset, and that adjusted
// address is also what the callee receives. Args are deduced from the call site, so an integer
// needs its exact width there, as in std::uint32_t{1}.
template <class R, class... Args>
R CallVirtual(void* object, std::size_t slot, Args... args) {
  using Fn = R(SIM_GAMECALL*)(void*, Args...);
  auto table = *static_cast<void* const* const*>(object);
  return reinterpret_cast<Fn>(table[slot])(object, args...);
}

// The fixture that the three check functions share; the ids are what Form, List and
// WorldReferenceAddress look up. Many values are picked to tell two sources apart: junk is worth 5
// as a form but 99 as a stack, the pistol weighs 4 but its instance 3.5, and the first effect has
// magnitude 25 but a calculated 30. A number changed here has to change in the checks too.
const char* kWorld = R"({
  "actorValues": [{"id": "rads", "name": "Rads"}, {"id": "nameless", "name": null}],
  "specialActorValue": "rads",
  "forms": [
    {"id": "book", "kind": "book", "formID": "0x00012345", "value": 25, "weight": 1, "read": true, "skill": true},
    {"id": "note", "kind": "note", "value": 7},
    {"id": "junk", "kind": "misc", "value": 5, "weight": 2,
     "components": [{"name": "Steel", "quantity": 2}, {"name": "Screw", "quantity": 1, "tagged": true}],
     "extra": {"count": -2, "quest": true, "value": 99}},
    {"id": "cell", "kind": "ammo", "value": 3, "weight": 0.005, "shortName": "Fusion Cell",
     "keywords": ["charge"], "junk": true, "extra": {"charge": 0.5}},
    {"id": "stim", "kind": "aid", "value": 50, "keywords": ["syringerAmmo"], "description": "Heals.",
     "effects": [
       {"magnitude": 25, "duration": 10, "name": "Health", "description": "$Heal",
        "calc": {"magnitude": 30}, "setting": {"flags": "0x8002", "archetype": 31, "av": "rads"}},
       {"magnitude": 5, "setting": null, "conditions": false}]},
    {"id": "vest", "kind": "armor", "value": 60, "weight": 8, "fullHealth": 50, "keywords": ["health"],
     "resist": [{"type": 1, "value": 10}, {"type": 4, "value": 0}],
     "enchantment": {"effects": [{"magnitude": 2.5, "setting": {"av": "nameless"}}]},
     "instance": {"modifiers": [{"av": "rads", "amount": 3}], "enchantments": []},
     "extra": {"health": 37.8, "mod": {"description": ""}}},
    {"id": "pistol", "kind": "weapon", "value": 100, "weight": 4, "weaponType": 9,
     "ammo": {"id": "ammo10", "shortName": "10mm"}, "damage": [{"type": 0, "value": 12.9}],
     "rateOfFire": 6, "range": 120, "accuracy": 70, "speed": 3,
     "extra": {"instance": {"weight": 3.5, "references": 0}}},
    {"id": "thing", "kind": "other", "type": 32}
  ],
  "references": [{"id": "loose", "base": "note", "extra": null, "refCount": "0x400"}],
  "player": {"inventoryWeight": 120.5, "carryWeight": 210, "items": {"ammo10": 36}, "field0xD80": 1}
})";

// Builds the fixture under the start number the world already carries, so WorldSelfCheck has to
// call ResetWorld with that number first.
void SetUp() { SetUpWorld(Json::parse(kWorld), TheWorld().start); }

void* Form(const char* id) { return WorldFormAddress(id); }

// Gives a text back to the game heap, as the plugin must.
void FreeText(void* text) {
  // The heap argument is the address of g_mainHeap itself, not a pointer loaded from it, unlike
  // pSyringerAmmoKW in CheckLayout, which is dereferenced.
  FakeAs<void(SIM_GAMECALL*)(void*, void*, bool)>("Heap::Free")(GameData<void>("g_mainHeap"), text,
                                                                false);
}
void* List(const char* id) { return WorldExtraListAddress(id); }

// Compares raw memory with the values declared in kWorld. Pointers met on the way are followed
// with the same literal offsets, and where a null would stop the rest, the failed expectation is
// recorded first and the dependent reads are skipped.
void CheckLayout(Check& check) {
  SetUp();
  void* book = Form("book");
  check.Expect(Get<std::uint8_t>(book, 0x1A) == 30 && Get<std::uint32_t>(book, 0x14) == 0x12345,
               "a book's type and form ID");
  // 0x18 is 0x08 plus 0x10: two flag bits, for a book declared both read and skill.
  check.Expect(Get<std::int32_t>(book, 0xD0) == 25 && Get<std::uint8_t>(book, 0x170) == 0x18,
               "a book's value and flags");
  check.Expect(Get<std::int32_t>(Form("note"), 0x80) == 7, "a note's value");
  check.Expect(Get<std::uint8_t>(Form("thing"), 0x1A) == 32, "a type of the scenario's choosing");

  void* junk = Form("junk");
  check.Expect(Get<std::int32_t>(junk, 0xD0) == 5, "a miscellaneous item's value");
  void* components = Get<void*>(junk, 0x158);
  // Arrays in game objects have one shape throughout these checks: the pointer to the entries at 0
  // and the number of entries at 0x10.
  check.Expect(components && Get<std::uint32_t>(components, 0x10) == 2, "two components");
  if (components) {
    auto* entries = Get<unsigned char*>(components, 0);
    void* steel = Get<void*>(entries, 0);
    // The component's name interface sits 0x68 bytes into it with its own table, so the shifted
    // address is the object of the call.
    const char* name = CallVirtual<const char*>(static_cast<unsigned char*>(steel) + 0x68, 8);
    check.Expect(name && std::strcmp(name, "Steel") == 0, "a component's display name (slot 8)");
    // An entry is a component pointer at 0 and a quantity at 8, padded to 16 bytes; the second
    // quantity is therefore at 16 + 8 = 24.
    check.Expect(Get<std::uint32_t>(entries, 8) == 2 && Get<std::uint32_t>(entries, 16 + 8) == 1,
                 "the quantities of 16-byte entries");
  }

  void* cell = Form("cell");
  void* charge = FakeAs<void*(SIM_GAMECALL*)()>("GetChargeKW")();
  void* health = FakeAs<void*(SIM_GAMECALL*)()>("GeHealthtKW")();
  check.Expect(Get<std::int32_t>(cell, 0xE8) == 3, "an ammunition's value");
  // The list is asked for a keyword the cell has and for one it lacks, so an answer that ignores
  // the keyword fails. The last argument has to be null; CheckFaults passes something else on
  // purpose.
  check.Expect(
      CallVirtual<bool>(static_cast<unsigned char*>(cell) + 0x138, 1, charge, nullptr) &&
          !CallVirtual<bool>(static_cast<unsigned char*>(cell) + 0x138, 1, health, nullptr),
      "an ammunition's keyword list (slot 1)");
  // The function takes the address of the field, not the value stored in it.
  auto name = FakeAs<const char*(SIM_GAMECALL*)(void*)>("GetStringFromHash")(
      static_cast<unsigned char*>(cell) + 0x178);
  check.Expect(std::strcmp(name, "Fusion Cell") == 0, "the short name behind the field at 0x178");

  void* stim = Form("stim");
  // The effect array starts at 0x98, so its count is at 0x98 + 0x10 = 0xA8.
  check.Expect(Get<std::int32_t>(stim, 0x1A8) == 50 && Get<std::uint32_t>(stim, 0xA8) == 2,
               "an aid item's value and effect count");
  void* syringer = *GameData<void*>("pSyringerAmmoKW");
  check.Expect(CallVirtual<bool>(static_cast<unsigned char*>(stim) + 0x80, 1, syringer, nullptr),
               "the syringer keyword behind pSyringerAmmoKW, in an aid item's list at 0x80");
  // These entries are plain pointers of eight bytes: the first effect is at 0 and the second at 8.
  auto* effects = Get<unsigned char*>(stim, 0x98);
  void* first = Get<void*>(effects, 0);
  void* setting = Get<void*>(first, 0x10);
  // The magnitude in memory is the declared 25; the 30 under "calc" comes from CalcMagicEffect,
  // not from this field.
  check.Expect(Get<float>(first, 0) == 25.0f && Get<std::uint32_t>(setting, 0x70) == 0x8002 &&
                   Get<std::uint32_t>(setting, 0xD0) == 31,
               "an effect's magnitude and its setting's flags and archetype");
  void* collection = FakeAs<void*(SIM_GAMECALL*)()>("GetActorValueCollector")();
  // kWorld names "rads" both as this effect's actor value and as the special one, so the two
  // pointers have to be identical, not merely describe equal values.
  check.Expect(Get<void*>(setting, 0xD8) == Get<void*>(collection, 0xD0),
               "the special actor value at 0xD0 of the collection");
  check.Expect(Get<void*>(Get<void*>(effects, 8), 0x10) == nullptr, "an effect without a setting");

  void* vest = Form("vest");
  void* enchantment = Get<void*>(vest, 0x90);
  check.Expect(enchantment && Get<std::uint32_t>(enchantment, 0xA8) == 1,
               "an armor's enchantment with its effects at 0x98/0xA8");
  check.Expect(CallVirtual<bool>(static_cast<unsigned char*>(vest) + 0x210, 1, health, nullptr),
               "an armor's keyword list at 0x210");
  void* instance = CallVirtual<void*>(vest, 87);
  check.Expect(instance != nullptr, "an armor's default instance data (slot 87)");
  if (instance) {
    void* modifiers = Get<void*>(instance, 0x38);
    // The modifier's amount, 3, follows the eight-byte actor value pointer, hence offset 8 in the
    // entry.
    check.Expect(modifiers && Get<std::uint32_t>(modifiers, 0x10) == 1 &&
                     Get<std::uint32_t>(Get<void*>(modifiers, 0), 8) == 3,
                 "an instance's modifier list at 0x38");
    void* list = CallVirtual<void*>(instance, 7);
    // An enchantment list declared as [] is a real list with count 0, not a null pointer.
    check.Expect(list && Get<std::uint32_t>(list, 0x10) == 0, "an empty enchantment list (slot 7)");
    check.Expect(Get<std::uint32_t>(instance, 0x08) == 1, "the game's reference on instance data");
  }

  void* pistol = Form("pistol");
  void* ammo = Get<void*>(pistol, 0x200);
  // The ammunition is declared inside the pistol, yet it is a form of its own that Form finds by
  // its id; the default instance below has to point to the same object.
  check.Expect(ammo == Form("ammo10") && Get<std::uint8_t>(pistol, 0x2CF) == 9,
               "a weapon's ammunition and type");
  void* pistolDefault = CallVirtual<void*>(pistol, 87);
  check.Expect(pistolDefault && Get<void*>(pistolDefault, 0x68) == ammo,
               "a weapon's default instance data carries its ammunition at 0x68");

  void* loose = WorldReferenceAddress("loose");
  // The word at 0x28 holds more than a plain count: it starts at 0x400 here, and after one lookup
  // CheckFaults still expects WorldReferenceCount to give 1.
  check.Expect(Get<void*>(loose, 0xE0) == Form("note") && Get<void*>(loose, 0x100) == nullptr &&
                   Get<std::uint32_t>(loose, 0x28) == 0x400,
               "a reference's base form, missing extra data list and count");
  void* junkRef = WorldReferenceAddress("junk");
  // kWorld lists no reference called junk; the item has one under its own id, and it shares the
  // extra data list that List returns.
  check.Expect(Get<void*>(junkRef, 0x100) == List("junk"), "a reference's extra data list");
  check.Expect(Get<std::uint64_t>(TheWorld().PlayerBlock(), 0xD80) == 1,
               "the player's field at 0xD80");
}

// Calls the fakes with correct arguments and compares their answers with kWorld. What a call hands
// out is given back before the function ends, because WorldSelfCheck looks for leftovers after
// each case.
void CheckAnswers(Check& check) {
  SetUp();
  auto getExtra = FakeAs<void*(SIM_GAMECALL*)(void*, std::uint8_t)>("ExtraDataList::GetExtraData");
  void* count = getExtra(List("junk"), 36);
  // Read as an unsigned 16-bit number, -2 would be 65534, so this fails if the sign is lost.
  check.Expect(count && Get<std::int16_t>(count, 0x18) == -2, "a count extra data, signed");
  check.Expect(getExtra(List("junk"), 136) != nullptr && getExtra(List("cell"), 136) == nullptr,
               "quest extra data only where declared");
  auto getValue = FakeAs<std::int32_t(SIM_GAMECALL*)(void*, void*)>("TESForm::GetValue");
  // With the stack's extra data list the declared 99 wins; with null the form's own 5 is left.
  check.Expect(getValue(Form("junk"), List("junk")) == 99 && getValue(Form("junk"), nullptr) == 5,
               "the stack's value beside the form's");
  auto getWeight = FakeAs<float(SIM_GAMECALL*)(void*, void*)>("TESForm::GetWeight");
  // The comparison is exact on purpose: 0.005 has no exact binary form, so both sides have to be
  // the same decimal rounded to a float.
  check.Expect(getWeight(Form("cell"), nullptr) == 0.005f, "a form's weight");
  check.Expect(
      FakeAs<float(SIM_GAMECALL*)(void*)>("ExtraDataList::GetCharge")(List("cell")) == 0.5f,
      "a charge");
  check.Expect(FakeAs<float(SIM_GAMECALL*)(void*, void*)>("ExtraDataList::GetCurrentHealth")(
                   List("vest"), Form("vest")) == 37.8f &&
                   FakeAs<std::int32_t(SIM_GAMECALL*)(void*, void*)>(
                       "TESObjectARMO::GetFullHealth")(Form("vest"), nullptr) == 50,
               "current and full health");
  void* player = TheWorld().PlayerBlock();
  check.Expect(
      FakeAs<std::int32_t(SIM_GAMECALL*)(void*, void*)>("Actor::GetItemCount")(
          player, Form("ammo10")) == 36 &&
          FakeAs<float(SIM_GAMECALL*)(void*)>("PlayerCharacter::GetCarryWeight")(player) == 210.0f,
      "the player's items and carry weight");

  // Computed instance data: the builder's own reference, the modified weight,
  // and the destruction once the last reference goes.
  struct ObjectInstance {
    // CalcInstanceData fills these two pointers and faults if either is set beforehand, so the
    // record starts zeroed.
    void* form;
    void* instance;
  } record{};
  void* extraInstance =
      FakeAs<void*(SIM_GAMECALL*)(void*)>("ExtraDataList::GetExtraInstanceData")(List("pistol"));
  FakeAs<void*(SIM_GAMECALL*)(void*, void*, void*)>("CalcInstanceData")(&record, Form("pistol"),
                                                                        extraInstance);
  check.Expect(record.form == Form("pistol") && record.instance != nullptr,
               "CalcInstanceData fills the record");
  if (record.instance) {
    // The pistol's instance is declared with 0 references, so a count of 1 is the one
    // CalcInstanceData took for its caller.
    check.Expect(Get<std::uint32_t>(record.instance, 8) == 1, "the caller's reference");
    check.Expect(getWeight(Form("pistol"), record.instance) == 3.5f, "the modified weight");
    auto* count32 =
        reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(record.instance) + 8);
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference,
    // and whoever drops that one must destroy the object: slot 0 with the delete flag 1.
    // atomic_ref allows an atomic step on a plain integer in game memory.
    if (std::atomic_ref<std::uint32_t>(*count32).fetch_sub(1) == 1)
      CallVirtual<void*>(record.instance, 0, std::uint32_t{1});
    // The world still knows the instance after its destruction and marks it, so the flag can be
    // read here.
    check.Expect(TheWorld().InstanceAt(record.instance)->destroyed,
                 "destroyed with its last reference");
  }

  // The damage collector hands out an array that the release takes back.
  unsigned char stack[32] = {};
  void* list = List("pistol");
  // The stack record carries the extra data list pointer at 24 and zeros elsewhere; CheckFaults
  // shows that a set byte elsewhere is a fault. memcpy writes the pointer without treating the
  // byte array as one.
  std::memcpy(stack + 24, &list, sizeof list);
  void* item[2] = {Form("pistol"), stack};
  unsigned char collector[32] = {};
  FakeAs<void(SIM_GAMECALL*)(void*, void*, void*)>("CollectDamageInfo")(item, stack, collector);
  // The array lies 8 bytes into the collector, so its count is at 8 + 0x10 = 24. An entry's amount
  // follows a four-byte field.
  void* entries = Get<void*>(collector, 8);
  check.Expect(entries && Get<std::uint32_t>(collector, 24) == 1 && Get<float>(entries, 4) == 12.9f,
               "one damage entry of 12.9");
  // The string is the key the fake is looked up by, so its spelling has to match the registered
  // name.
  FakeAs<void(SIM_GAMECALL*)(void*)>("ReleaseSimpleColllector")(collector);
  check.Expect(Accounts().collectorArrays.empty(), "the release takes the array back");

  // Texts come from the game heap.
  unsigned char buffer[16] = {};
  void* mod = TheWorld().ExtraListAt(List("vest"))->mod->block;
  FakeAs<void(SIM_GAMECALL*)(void*, void*, void*)>("TESDescription::Get")(
      static_cast<unsigned char*>(mod) + 0x30, buffer, nullptr);
  auto* text = Get<char*>(buffer, 0);
  // Even an empty description allocates a text, so the caller has to free it as it would a longer
  // one; the heap counts it as held until then.
  check.Expect(text && *text == '\0' && Heap().PluginHeld().size() == 1,
               "an empty description is still a heap text");
  FreeText(text);
  check.Expect(Heap().PluginHeld().empty(), "freed with Heap::Free");
}

// Makes calls with one thing wrong and expects a fault with the given words. Fakes may report and
// still do their work, so many cases free the text, release the collector or clear the buffer
// themselves. The cases share these variables and run in order, some starting from what the one
// before left.
void CheckFaults(Check& check) {
  SetUp();
  void* player = TheWorld().PlayerBlock();
  void* stim = Form("stim");
  void* effect = TheWorld().Form("stim")->effects[0]->block;
  auto calc = FakeAs<void(SIM_GAMECALL*)(void*, void*, float*, float*)>("CalcMagicEffect");
  auto describe = FakeAs<void(SIM_GAMECALL*)(void*, void*, const char*, const char*, float, float)>(
      "MagicItem::EffectItem::CalcDescription");
  unsigned char buffer[16] = {};

  check.ExpectFault("not the player", [&] {
    FakeAs<std::int32_t(SIM_GAMECALL*)(void*, void*)>("Actor::GetItemCount")(stim, Form("ammo10"));
  });
  check.ExpectFault("not zeroed", [&] {
    float m = 1, d = 0;
    calc(stim, effect, &m, &d);
  });
  check.ExpectFault("before CalcMagicEffect", [&] {
    // Earlier cases have already calculated this effect; forgetting that makes the missing
    // calculation the fault. The 30 and 10 are the fixture's calculated magnitude and duration, so
    // the numbers themselves are right.
    Accounts().calculated.clear();
    describe(effect, buffer, "", "", 30, 10);
    FreeText(Get<void*>(buffer, 0));
    std::memset(buffer, 0, sizeof buffer);
  });
  check.ExpectFault("not what CalcMagicEffect gave", [&] {
    float m = 0, d = 0;
    calc(stim, effect, &m, &d);
    // Passes the effect's own magnitude, 25, where CalcMagicEffect gave 30; the duration is the
    // right one.
    describe(effect, buffer, "", "", 25, d);
    FreeText(Get<void*>(buffer, 0));
    std::memset(buffer, 0, sizeof buffer);
  });
  check.ExpectFault("empty text", [&] {
    float m = 0, d = 0;
    calc(stim, effect, &m, &d);
    describe(effect, buffer, "%", "", m, d);
    FreeText(Get<void*>(buffer, 0));
    std::memset(buffer, 0, sizeof buffer);
  });
  check.ExpectFault("text buffer was not zeroed", [&] {
    // Byte 12 lies beyond the eight-byte text pointer, so a check of the pointer alone would miss
    // it.
    buffer[12] = 1;  // the consumables clear all 16 bytes
    FakeAs<void(SIM_GAMECALL*)(void*, void*)>("GetModifiedValueName")(effect, buffer);
    FreeText(Get<void*>(buffer, 0));
    std::memset(buffer, 0, sizeof buffer);
  });
  check.ExpectFault("second actor", [&] {
    FakeAs<bool(SIM_GAMECALL*)(void*, void*, void*)>("EvaluationConditions")(
        static_cast<unsigned char*>(effect) + 0x20, player, nullptr);
  });
  check.ExpectFault("second argument is not null", [&] {
    void* charge = FakeAs<void*(SIM_GAMECALL*)()>("GetChargeKW")();
    // The same call as in CheckLayout, except that the last argument is a keyword instead of null.
    CallVirtual<bool>(static_cast<unsigned char*>(Form("cell")) + 0x138, 1, charge, charge);
  });

  unsigned char stack[32] = {};
  void* list = List("vest");
  std::memcpy(stack + 24, &list, sizeof list);
  void* item[2] = {Form("vest"), stack};
  unsigned char collector[32] = {};
  auto resist = FakeAs<void(SIM_GAMECALL*)(void*, void*, void*, float)>("CollectResistInfo");
  auto release = FakeAs<void(SIM_GAMECALL*)(void*)>("ReleaseSimpleColllector");
  check.ExpectFault("not 1.0", [&] {
    resist(item, stack, collector, 0.5f);
    release(collector);
  });
  // Any byte before the list pointer at 24 would do; it is put back to 0 because the later cases
  // need a correct stack record.
  check.ExpectFault("more than the extra data list", [&] {
    stack[0] = 1;
    resist(item, stack, collector, 1.0f);
    release(collector);
    stack[0] = 0;
  });
  check.ExpectFault("collector record was not zeroed", [&] {
    collector[4] = 1;
    resist(item, stack, collector, 1.0f);
    collector[4] = 0;
  });
  // Relies on the collector holding no array at this point, after the releases above.
  check.ExpectFault("without an entry array", [&] { release(collector); });
  check.ExpectFault("did not release a collector", [&] {
    resist(item, stack, collector, 1.0f);
    // The array is left unreleased on purpose, and the check after an event reports it. The record
    // is then cleared by hand, since no release did it.
    CheckWorldAfterEvent();
    std::memset(collector, 0, sizeof collector);
  });

  struct ObjectInstance {
    void* form;
    void* instance;
  } record{Form("vest"), nullptr};
  check.ExpectFault("record was not zeroed", [&] {
    FakeAs<void*(SIM_GAMECALL*)(void*, void*, void*)>("CalcInstanceData")(&record, Form("vest"),
                                                                          nullptr);
  });
  check.ExpectFault("nobody will drop", [&] {
    // The case before left the form pointer set, which would raise that fault again instead of
    // this one.
    record = {};
    void* extraInstance =
        FakeAs<void*(SIM_GAMECALL*)(void*)>("ExtraDataList::GetExtraInstanceData")(List("pistol"));
    FakeAs<void*(SIM_GAMECALL*)(void*, void*, void*)>("CalcInstanceData")(&record, Form("pistol"),
                                                                          extraInstance);
    CheckWorldAfterEvent();
  });
  // Uses the instance the previous case built and kept in record, so the two must stay in this
  // order.
  check.ExpectFault("not 1 (delete)",
                    [&] { CallVirtual<void*>(record.instance, 0, std::uint32_t{0}); });

  void* caster = TheWorld().ViewCaster();
  std::uint32_t handle = 0;
  check.ExpectFault("not the view caster", [&] {
    FakeAs<std::uint32_t*(SIM_GAMECALL*)(void*, std::uint32_t*)>(
        "ViewCasterUpdateEventSource::GetCrosshairRefHandle")(player, &handle);
  });
  // The handle read below is that of the reference aimed at, and the remaining lookups depend on
  // it.
  AimCrosshairAt("loose");
  FakeAs<std::uint32_t*(SIM_GAMECALL*)(void*, std::uint32_t*)>(
      "ViewCasterUpdateEventSource::GetCrosshairRefHandle")(caster, &handle);
  auto lookup = FakeAs<bool(SIM_GAMECALL*)(std::uint32_t*, void**)>("LookupREFRByHandle");
  check.ExpectFault("not null beforehand", [&] {
    void* reference = player;
    lookup(&handle, &reference);
  });
  // The lookup that faulted for its non-null output still went through and took its reference,
  // which the next case needs.
  check.Expect(WorldReferenceCount("loose") == 1, "the lookup counted once");
  check.ExpectFault("destroyed while its count is 1", [&] {
    // The counted part starts at 0x20 with its own table, and the count at 0x28 lies 8 bytes into
    // it. Slot 1 is called while the lookup's reference is still held.
    void* part = static_cast<unsigned char*>(WorldReferenceAddress("loose")) + 0x20;
    CallVirtual<void>(part, 1);
  });
  void* again = nullptr;
  // The faulty destruction above took effect, so the same handle now finds nothing and leaves the
  // output null.
  check.Expect(!lookup(&handle, &again) && again == nullptr,
               "a destroyed reference's handle is stale");
  check.ExpectFault("unexpected call of TESForm slot 3", [&] { CallVirtual<void*>(stim, 3); });
}

}  // namespace

void WorldSelfCheck(ScenarioContext& context, const Json&) {
  // The world is built under the number of a game start, so without one there is nothing to build
  // on.
  if (context.starts == 0) throw std::runtime_error("the world's self-check runs after a start");
  struct Case {
    const char* name;
    void (*run)(Check&);
  };
  static const Case kCases[] = {{"world-layout", &CheckLayout},
                                {"world-answers", &CheckAnswers},
                                {"world-faults", &CheckFaults}};
  for (const Case& c : kCases) {
    // Written before the case runs, so the transcript names the case even if it does not finish.
    AddRecord(Json{{"self-check", c.name}});
    Check check(c.name);
    ResetWorld(context.starts);
    c.run(check);
    {
      // Collects faults from the final balance check so that they count as a failure of this case.
      FaultCapture capture;
      CheckWorldAfterEvent();
      check.Expect(capture.Take().empty(), "the case left the world unbalanced");
    }
    check.Expect(Heap().PluginHeld().empty(), "heap texts left");
    AddRecord(
        Json{{"self-check", c.name}, {"checks", check.Count()}, {"failed", check.Failures()}});
  }
  // Leaves no fixture behind for whatever runs next.
  ResetWorld(0);
}

}  // namespace sim

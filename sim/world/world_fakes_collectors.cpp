// The damage and resistance collectors and what armor cards ask the game.
#include "world/world_fake_support.h"

namespace sim {
namespace {

using namespace fakes;

// --- Damage and resistance collectors ---

// The stack and item records a collector is given, checked; the list and
// the item's form when they are what the game expects.
bool CheckCollectorRecords(const void* item, const void* stack, const void* collector,
                           FormKind kind, const char* kindName, const char* where,
                           FormRecord** form, ExtraListRecord** list) {
  *form = nullptr;
  *list = nullptr;
  // A null record ends the checks at once, since the later ones read through all three pointers.
  if (!item || !stack || !collector) {
    ReportFault(std::string(where) + " called with a null record");
    return false;
  }
  // Only the list pointer may be set: with it at offset 24, bytes 0 to 23 and everything from 32
  // on must be zero.
  if (!AllZero(stack, layout::kStackRecordList) ||
      !AllZero(static_cast<const unsigned char*>(stack) + layout::kStackRecordList + 8,
               layout::kStackRecordSize - layout::kStackRecordList - 8))
    ReportFault(std::string(where) + ": the stack record holds more than the extra data list");
  const void* listPointer = GetPointer(stack, layout::kStackRecordList);
  *list = TheWorld().ExtraListAt(listPointer);
  // An unknown list is reported but does not fail the check; the caller goes on with a null list
  // and so uses the form's own entries.
  if (!*list)
    ReportFault(std::string(where) + ": the stack record's extra data list (offset 24) is " +
                TheWorld().Describe(listPointer));
  // The item record holds the form pointer at offset 0 and the stack pointer at offset 8.
  if (GetPointer(item, 8) != stack)
    ReportFault(std::string(where) + ": the item record's stack is not the stack record passed");
  *form = FormOfKind(GetPointer(item, 0), kind, kindName, where);
  // A collector with leftover bytes is refused, so FillCollector only ever writes into a zeroed
  // record.
  if (!AllZero(collector, layout::kCollectorSize)) {
    ReportFault(std::string(where) + ": the collector record was not zeroed");
    return false;
  }
  return *form != nullptr;
}

// Hands the plugin a heap array that it owes back through ReleaseSimpleColllector. The collector
// must already be zeroed, because only the pointer, capacity and count are written.
void FillCollector(void* collector, const std::optional<std::vector<DamageEntry>>& entries,
                   const std::string& what) {
  // Absent entries differ from an empty list: here the pointer stays null and nothing is owed,
  // while an empty list still yields an array with count 0 that must be released.
  if (!entries) return;  // nothing collected: no array at all
  std::size_t count = entries->size();
  // One byte is allocated for an empty list so that the array has a real address to track. The
  // trailing parentheses zero the block, including any entry bytes not written below.
  auto array = new unsigned char[count ? count * layout::kCollectorEntrySize : 1]();
  for (std::size_t i = 0; i < count; ++i) {
    Put(array, i * layout::kCollectorEntrySize, (*entries)[i].type);
    Put(array, i * layout::kCollectorEntrySize + 4, (*entries)[i].value);
  }
  // From here the array is on the books; if it is still there after the event,
  // CheckWorldAfterEvent reports it with this text and frees it.
  Accounts().collectorArrays[array] = what;
  Put(collector, layout::kCollectorEntries, reinterpret_cast<std::uintptr_t>(array));
  Put(collector, 16, static_cast<std::uint64_t>(count));  // capacity
  Put(collector, layout::kCollectorCount, static_cast<std::uint32_t>(count));
}

void SIM_GAMECALL CollectDamageInfo(void* item, void* stack, void* collector) {
  Fake("CollectDamageInfo", [&] {
    FormRecord* weapon = nullptr;
    ExtraListRecord* list = nullptr;
    bool ok = CheckCollectorRecords(item, stack, collector, FormKind::kWeapon, "a weapon",
                                    "CollectDamageInfo", &weapon, &list);
    // Traced before the early return, so rejected calls appear too, with null for a form or list
    // that was not recognised.
    if (Tracing())
      Trace("CollectDamageInfo",
            Json::array({weapon ? Json(weapon->id) : Json(), list ? Json(list->label) : Json()}));
    if (!ok) return;
    InstanceRecord* instance = InstanceOfList(list);
    // The instance's damage replaces the weapon's as a whole and is never merged with it. Presence
    // decides, not size: an instance with an empty damage list yields zero entries.
    FillCollector(collector, instance && instance->damage ? instance->damage : weapon->damage,
                  "the damage entries of " + weapon->id);
  });
}

void SIM_GAMECALL CollectResistInfo(void* item, void* stack, void* collector, float scale) {
  Fake("CollectResistInfo", [&] {
    FormRecord* armor = nullptr;
    ExtraListRecord* list = nullptr;
    bool ok = CheckCollectorRecords(item, stack, collector, FormKind::kArmor, "armor",
                                    "CollectResistInfo", &armor, &list);
    if (Tracing())
      Trace("CollectResistInfo", Json::array({armor ? Json(armor->id) : Json(),
                                              list ? Json(list->label) : Json(), scale}));
    // The comparison is bitwise, so even a tiny deviation from 1.0 is reported. The call still
    // goes on, and the scale does not alter the values handed out.
    if (!SameFloat(scale, 1.0f))
      ReportFault("CollectResistInfo called with the scale " + Json(scale).dump() + ", not 1.0");
    if (!ok) return;
    InstanceRecord* instance = InstanceOfList(list);
    FillCollector(collector, instance && instance->resist ? instance->resist : armor->resist,
                  "the resistance entries of " + armor->id);
  });
}

void SIM_GAMECALL ReleaseSimpleColllector(void* collector) {
  Fake("ReleaseSimpleColllector", [&] {
    if (Tracing()) Trace("ReleaseSimpleColllector", Json::array());
    if (!collector) return ReportFault("ReleaseSimpleColllector called without a collector record");
    auto array = static_cast<unsigned char*>(
        const_cast<void*>(GetPointer(collector, layout::kCollectorEntries)));
    // A collector that received no entries has a null pointer here, so callers must release only
    // when there is an array.
    if (!array)
      return ReportFault("ReleaseSimpleColllector called on a collector without an entry array");
    // The address is looked up before anything is freed, so a pointer that is not on the books is
    // reported and never reaches delete[].
    auto found = Accounts().collectorArrays.find(array);
    if (found == Accounts().collectorArrays.end())
      return ReportFault(
          "ReleaseSimpleColllector of an entry array that no collector handed out, or that was "
          "released already");
    // The entry must leave the books along with the array, or CheckWorldAfterEvent would free the
    // same block again.
    Accounts().collectorArrays.erase(found);
    delete[] array;
    // Clearing the record drops the dangling pointer, so a second release of this collector stops
    // at the null array test above.
    std::memset(collector, 0, layout::kCollectorSize);
  });
}

// --- Armor ---

void* SIM_GAMECALL HealthKeyword() {
  // The answer lives outside the guarded body, so null is returned if the body throws before
  // setting it.
  void* answer = nullptr;
  Fake("GeHealthtKW", [&] {
    if (Tracing()) Trace("GeHealthtKW", Json::array());
    answer = TheWorld().Keyword("health")->block;
  });
  return answer;
}

void* SIM_GAMECALL ChargeKeyword() {
  void* answer = nullptr;
  Fake("GetChargeKW", [&] {
    if (Tracing()) Trace("GetChargeKW", Json::array());
    answer = TheWorld().Keyword("charge")->block;
  });
  return answer;
}

std::int32_t SIM_GAMECALL GetFullHealth(void* armor, void* instance) {
  std::int32_t answer = 0;
  Fake("TESObjectARMO::GetFullHealth", [&] {
    if (Tracing()) Trace("TESObjectARMO::GetFullHealth", Json::array({Id(armor), Id(instance)}));
    FormRecord* form = FormOfKind(armor, FormKind::kArmor, "armor", "TESObjectARMO::GetFullHealth");
    InstanceRecord* data = nullptr;
    // A null instance is accepted and means the form's own value; a destroyed one is reported yet
    // still answers. An unknown form or instance leaves the result at 0.
    if (!form || !KnownInstance(instance, "TESObjectARMO::GetFullHealth", &data)) return;
    // With 100 on the form and 150 on the instance the answer is 150. An instance value of 0 also
    // wins, because the test is whether a value is set.
    answer = data && data->fullHealth ? *data->fullHealth : form->fullHealth;
  });
  return answer;
}

const char* SIM_GAMECALL GetDisplayName(void* actorValue) {
  const char* answer = nullptr;
  Fake("ActorValueInfo::GetDisplayName", [&] {
    if (Tracing()) Trace("ActorValueInfo::GetDisplayName", Json::array({Id(actorValue)}));
    FormRecord* form = TheWorld().FormAt(actorValue);
    if (!form || form->kind != FormKind::kActorValue)
      return ReportFault("ActorValueInfo::GetDisplayName called with " +
                         TheWorld().Describe(actorValue) + ", not an actor value");
    // The pointer refers to the world's own string, so the caller must not free it, and it holds
    // only while that name is unchanged. An actor value without a name answers null.
    if (form->name) answer = form->name->c_str();
  });
  return answer;
}

}  // namespace

// The strings are the names the functions are registered under, and two of them differ from the
// C++ names here: GeHealthtKW and GetChargeKW.
void RegisterCollectorFakes() {
  SIM_GAME_FUNCTION("CollectDamageInfo", &CollectDamageInfo);
  SIM_GAME_FUNCTION("CollectResistInfo", &CollectResistInfo);
  SIM_GAME_FUNCTION("ReleaseSimpleColllector", &ReleaseSimpleColllector);
  SIM_GAME_FUNCTION("GeHealthtKW", &HealthKeyword);
  SIM_GAME_FUNCTION("GetChargeKW", &ChargeKeyword);
  SIM_GAME_FUNCTION("TESObjectARMO::GetFullHealth", &GetFullHealth);
  SIM_GAME_FUNCTION("ActorValueInfo::GetDisplayName", &GetDisplayName);
}

}  // namespace sim

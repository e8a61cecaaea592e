/*
 * Builds one array of function pointers for each world class, to serve as the virtual table of
 * that class's objects. Every entry starts as a function that reports an unexpected call, and
 * MakeTable then replaces the few slots that have a real answer. A virtual call on an object so
 * arrives in a function here with the object's address, which is looked up in TheWorld(); an
 * address without a record is a fault. The two destroying functions only mark the record and free
 * nothing, which lets later misuse be recognised. Tables are built on first use and shared by the
 * objects of a class.
 */
#include "world/world_tables.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <utility>

#include "engine/block_io.h"
#include "engine/ms_abi.h"
#include "engine/report.h"
#include "world/layout.h"
#include "world/world_calls.h"

namespace sim {
namespace {

// Must exceed the highest slot in use, form slot 87. Entries are set without a bounds check, and a
// call of slot 96 or above would read past the array.
constexpr std::size_t kSlots = 96;

const char* ClassName(WorldClass worldClass) {
  switch (worldClass) {
    case WorldClass::kForm:
      return "TESForm";
    case WorldClass::kKeywordList:
      return "BGSKeywordForm";
    case WorldClass::kFullName:
      return "TESFullName";
    case WorldClass::kInstanceData:
      return "TBO_InstanceData";
    case WorldClass::kRefCounted:
      return "TESObjectREFR counted part";
  }
  // Reached only by a value outside the enumerators. The switch has no default, so compilers that
  // warn about switches can point out a missing enumerator.
  return "?";
}

// Kept out of the template below so that this body exists once and not for each of the 5 * 96 =
// 480 slot functions. Being noexcept, it ends the program if an exception gets out, instead of
// unwinding into the calling code.
void ReportUnexpectedSlot(WorldClass worldClass, std::size_t slot) noexcept {
  Fake("virtual call", [&] {
    ReportFault(std::string("unexpected call of ") + ClassName(worldClass) + " slot " +
                std::to_string(slot));
  });
}

// Class and slot are template arguments because a virtual call passes only the object: the
// function has to know by itself which entry it fills. Its 64-bit zero reads as null, 0 or false.
template <WorldClass C, std::size_t Slot>
std::uint64_t SIM_GAMECALL UnexpectedSlot(void*) {
  ReportUnexpectedSlot(C, Slot);
  return 0;
}

// Form slot 87: the default instance data, with the form alone.
void* SIM_GAMECALL DefaultInstance(void* self) {
  void* answer = nullptr;
  Fake("TESForm slot 87", [&] {
    if (Tracing()) Trace("TESForm slot 87", Json::array({Id(self)}));
    FormRecord* form = TheWorld().FormAt(self);
    if (!form) return ReportFault("TESForm slot 87 called on " + TheWorld().Describe(self));
    // A form without default instance data answers null, which is no fault. No reference is added
    // here, unlike in CalcInstanceData.
    if (form->defaultInstance) answer = form->defaultInstance->block;
  });
  return answer;
}

bool SIM_GAMECALL HasKeyword(void* self, void* keyword, void* second) {
  bool answer = false;
  Fake("BGSKeywordForm slot 1", [&] {
    World& world = TheWorld();
    // The object called on is the keyword list, not the form, so the owner is found by the list's
    // address.
    FormRecord* owner = world.FormByKeywordList(self);
    if (Tracing())
      Trace("BGSKeywordForm slot 1", Json::array({owner ? Json(owner->id + ".keywords") : Id(self),
                                                  Id(keyword), Id(second)}));
    if (!owner)
      return ReportFault(
          "BGSKeywordForm slot 1 called on something that is no form's keyword list");
    // Only reported; the keyword is still looked for.
    if (second)
      ReportFault("BGSKeywordForm slot 1 on " + owner->id + ": the second argument is not null");
    FormRecord* wanted = world.FormAt(keyword);
    if (!wanted || wanted->kind != FormKind::kKeyword)
      return ReportFault("BGSKeywordForm slot 1 on " + owner->id + ": asked for " +
                         world.Describe(keyword) + ", not a keyword");
    // The keywords are held as records, so the pointer from the game is first turned into its
    // record above and then compared by identity.
    answer = owner->keywords.count(wanted) != 0;
  });
  return answer;
}

const char* SIM_GAMECALL DisplayName(void* self) {
  const char* answer = nullptr;
  Fake("TESFullName slot 8", [&] {
    FormRecord* form = TheWorld().FormByFullName(self);
    if (Tracing())
      Trace("TESFullName slot 8", Json::array({form ? Json(form->id + ".fullName") : Id(self)}));
    if (!form)
      return ReportFault("TESFullName slot 8 called on something that is no component's name");
    // A form without a name leaves null, with no fault. Otherwise the pointer leads into the
    // record's string and holds only while that string is unchanged.
    if (form->name) answer = form->name->c_str();
  });
  return answer;
}

void* SIM_GAMECALL DestroyInstance(void* self, std::uint32_t flags) {
  Fake("TBO_InstanceData slot 0", [&] {
    World& world = TheWorld();
    InstanceRecord* instance = world.InstanceAt(self);
    if (!instance) return ReportFault("TBO_InstanceData slot 0 called on " + world.Describe(self));
    if (Tracing()) Trace("TBO_InstanceData slot 0", Json::array({instance->label, flags}));
    // Ends the call, so each instance is recorded as destroyed at most once.
    if (instance->destroyed)
      return ReportFault("instance data " + instance->label + " destroyed twice");
    // Read from the object's own memory, where references are counted. The caller must have
    // brought it down to 0 before calling.
    std::uint32_t count = Get<std::uint32_t>(instance->block, layout::kInstanceRefCount);
    // This check and the next two are independent and none ends the call. Flags of 0 with a count
    // of 2 give two faults, and the instance still becomes destroyed.
    if (flags != 1)
      ReportFault("instance data " + instance->label + " destroyed with the flags " +
                  std::to_string(flags) + ", not 1 (delete)");
    if (count != 0)
      ReportFault("instance data " + instance->label + " destroyed with " + std::to_string(count) +
                  " references left");
    if (instance->heldReferences != 0)
      ReportFault("instance data " + instance->label +
                  " destroyed while the game still holds a reference to it");
    // Only a mark: record and memory stay, so InstanceEnchantments can report a use after this
    // point.
    instance->destroyed = true;
    AddRecord(Json{{"instance-destroyed", instance->label}});
  });
  return self;
}

void* SIM_GAMECALL InstanceEnchantments(void* self) {
  void* answer = nullptr;
  Fake("TBO_InstanceData slot 7", [&] {
    World& world = TheWorld();
    if (Tracing()) Trace("TBO_InstanceData slot 7", Json::array({Id(self)}));
    InstanceRecord* instance = world.InstanceAt(self);
    if (!instance) return ReportFault("TBO_InstanceData slot 7 called on " + world.Describe(self));
    // Reported, but the list is answered nevertheless.
    if (instance->destroyed)
      ReportFault("TBO_InstanceData slot 7 called on " + instance->label +
                  " after it was destroyed");
    answer = world.EnchantmentListOf(instance);
  });
  return answer;
}

void SIM_GAMECALL DestroyReference(void* self) {
  Fake("TESObjectREFR counted part slot 1", [&] {
    World& world = TheWorld();
    // The object called on is the counted part, so the lookup goes by that part's address and not
    // by the reference's.
    ReferenceRecord* reference = world.ReferenceByCountedPart(self);
    if (!reference)
      return ReportFault(
          "the reference destructor was called on something that is no reference's counted part");
    if (Tracing()) Trace("TESObjectREFR counted part slot 1", Json::array({reference->id}));
    if (reference->destroyed) return ReportFault("reference " + reference->id + " destroyed twice");
    std::uint32_t count = Get<std::uint32_t>(reference->block, layout::kRefCount);
    // Only the bits under the mask are the count. The field's other bits may be set at destruction
    // without a fault.
    if ((count & layout::kRefCountMask) != 0)
      ReportFault("reference " + reference->id + " destroyed while its count is " +
                  std::to_string(count & layout::kRefCountMask));
    reference->destroyed = true;
    AddRecord(Json{{"reference-destroyed", reference->id}});
  });
}

// The class is not used inside; it makes each class's table a type of its own.
template <WorldClass C>
struct Table {
  std::array<const void*, kSlots> entries;
};

template <WorldClass C, std::size_t... I>
Table<C> UnexpectedTable(std::index_sequence<I...>) {
  // Expands to the functions for slots 0, 1, 2 up to 95 in order, so an entry's index is the slot
  // number it reports.
  return Table<C>{{reinterpret_cast<const void*>(&UnexpectedSlot<C, I>)...}};
}

template <WorldClass C>
Table<C> MakeTable() {
  // Filled completely before any slot is set, so a slot without an answer reports its call instead
  // of being null.
  Table<C> table = UnexpectedTable<C>(std::make_index_sequence<kSlots>());
  auto set = [&table](std::size_t slot, const void* function) { table.entries[slot] = function; };
  switch (C) {
    case WorldClass::kForm:
      set(layout::kFormDefaultInstanceSlot, reinterpret_cast<const void*>(&DefaultInstance));
      break;
    case WorldClass::kKeywordList:
      set(layout::kKeywordListHasKeywordSlot, reinterpret_cast<const void*>(&HasKeyword));
      break;
    case WorldClass::kFullName:
      set(layout::kFullNameDisplayNameSlot, reinterpret_cast<const void*>(&DisplayName));
      break;
    case WorldClass::kInstanceData:
      set(layout::kInstanceDestructorSlot, reinterpret_cast<const void*>(&DestroyInstance));
      set(layout::kInstanceEnchantmentsSlot, reinterpret_cast<const void*>(&InstanceEnchantments));
      break;
    case WorldClass::kRefCounted:
      set(layout::kRefDestroySlot, reinterpret_cast<const void*>(&DestroyReference));
      break;
  }
  return table;
}

template <WorldClass C>
const void* const* TableOf() {
  // One table for each class, built at the first call and thread-safe in that. It lives until the
  // program ends and does not move, which objects rely on when they store its address.
  static const Table<C> table = MakeTable<C>();
  return table.entries.data();
}

}  // namespace

// Turns the class known at run time into the template argument that TableOf needs. A new
// enumerator needs a case here, in MakeTable and in ClassName.
const void* const* WorldTable(WorldClass worldClass) {
  switch (worldClass) {
    case WorldClass::kForm:
      return TableOf<WorldClass::kForm>();
    case WorldClass::kKeywordList:
      return TableOf<WorldClass::kKeywordList>();
    case WorldClass::kFullName:
      return TableOf<WorldClass::kFullName>();
    case WorldClass::kInstanceData:
      return TableOf<WorldClass::kInstanceData>();
    case WorldClass::kRefCounted:
      return TableOf<WorldClass::kRefCounted>();
  }
  return nullptr;
}

}  // namespace sim

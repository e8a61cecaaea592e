// The game functions of extra data, forms, instance data and weapons, as the
// item cards call them, answering from the world.
#include "world/world_fake_support.h"

namespace sim {
namespace {

using namespace fakes;

// --- Extra data ---

void* SIM_GAMECALL GetExtraData(void* list, std::uint8_t type) {
  // The answer is kept outside the lambda because the lambda itself returns nothing: an early
  // return in it leaves this default for the caller. The functions below use the same shape.
  void* answer = nullptr;
  Fake("ExtraDataList::GetExtraData", [&] {
    if (Tracing()) Trace("ExtraDataList::GetExtraData", Json::array({Id(list), type}));
    ExtraListRecord* record = KnownList(list, "ExtraDataList::GetExtraData");
    if (!record) return;
    // Two types have an answer. A known list asked for another type gives null, and no fault is
    // reported for it here.
    if (type == layout::kExtraCount) answer = record->countExtra;
    if (type == layout::kExtraQuest) answer = record->questExtra;
  });
  return answer;
}

// Hands out the pointer stored in the list's record. No reference is counted here, unlike in
// CalcInstanceData.
void* SIM_GAMECALL GetExtraInstanceData(void* list) {
  void* answer = nullptr;
  Fake("ExtraDataList::GetExtraInstanceData", [&] {
    if (Tracing()) Trace("ExtraDataList::GetExtraInstanceData", Json::array({Id(list)}));
    if (ExtraListRecord* record = KnownList(list, "ExtraDataList::GetExtraInstanceData"))
      answer = record->instanceExtra;
  });
  return answer;
}

// A health stored in the list wins over the armor's full health. With fullHealth 150, a list
// without a health gives 150, while a list with a stored health of 0 gives 0, because the test is
// for presence and not for a nonzero number.
float SIM_GAMECALL GetCurrentHealth(void* list, void* armor) {
  float answer = 0;
  Fake("ExtraDataList::GetCurrentHealth", [&] {
    if (Tracing()) Trace("ExtraDataList::GetCurrentHealth", Json::array({Id(list), Id(armor)}));
    ExtraListRecord* record = KnownList(list, "ExtraDataList::GetCurrentHealth");
    FormRecord* form =
        FormOfKind(armor, FormKind::kArmor, "armor", "ExtraDataList::GetCurrentHealth");
    // Both lookups have run by now, so a call with two wrong arguments has had both of them
    // checked.
    if (!record || !form) return;
    answer = record->health ? *record->health : static_cast<float>(form->fullHealth);
  });
  return answer;
}

// A list without a charge answers 0, the same as an unknown list, so the caller cannot tell the
// two apart by the number.
float SIM_GAMECALL GetCharge(void* list) {
  float answer = 0;
  Fake("ExtraDataList::GetCharge", [&] {
    if (Tracing()) Trace("ExtraDataList::GetCharge", Json::array({Id(list)}));
    if (ExtraListRecord* record = KnownList(list, "ExtraDataList::GetCharge"))
      answer = record->charge ? *record->charge : 0.0f;
  });
  return answer;
}

// The caller gets the mod's block, the memory standing for the game object, and not the world's
// record of it. A known list without a mod gives null.
void* SIM_GAMECALL GetEffectiveMod(void* list) {
  void* answer = nullptr;
  Fake("ExtraDataList::GetEffectiveMod", [&] {
    if (Tracing()) Trace("ExtraDataList::GetEffectiveMod", Json::array({Id(list)}));
    ExtraListRecord* record = KnownList(list, "ExtraDataList::GetEffectiveMod");
    if (record && record->mod) answer = record->mod->block;
  });
  return answer;
}

// Works as GetEffectiveMod does: the enchantment's block, or null when the list has none.
void* SIM_GAMECALL GetExtraEnchantmentItem(void* list) {
  void* answer = nullptr;
  Fake("ExtraDataList::GetExtraEnchantmentItem", [&] {
    if (Tracing()) Trace("ExtraDataList::GetExtraEnchantmentItem", Json::array({Id(list)}));
    ExtraListRecord* record = KnownList(list, "ExtraDataList::GetExtraEnchantmentItem");
    if (record && record->enchantment) answer = record->enchantment->block;
  });
  return answer;
}

// --- Forms ---

float SIM_GAMECALL GetWeight(void* form, void* instance) {
  float answer = 0;
  Fake("TESForm::GetWeight", [&] {
    if (Tracing()) Trace("TESForm::GetWeight", Json::array({Id(form), Id(instance)}));
    FormRecord* record = KnownForm(form, "TESForm::GetWeight");
    InstanceRecord* data = nullptr;
    // The check can succeed and still leave data null, when there is no instance data to use. That
    // is why data is tested again before it is read.
    if (!record || !KnownInstance(instance, "TESForm::GetWeight", &data)) return;
    // The instance's weight wins if it has one. For a form of 3.5, an instance with 2.0 gives 2.0;
    // an instance without a weight, or no instance at all, gives 3.5.
    answer = data && data->weight ? *data->weight : record->weight;
  });
  return answer;
}

std::int32_t SIM_GAMECALL GetValue(void* form, void* list) {
  std::int32_t answer = 0;
  Fake("TESForm::GetValue", [&] {
    if (Tracing()) Trace("TESForm::GetValue", Json::array({Id(form), Id(list)}));
    FormRecord* record = KnownForm(form, "TESForm::GetValue");
    if (!record) return;
    // The form's own value is set first, so a null list, an unknown one or one without a value
    // leaves it standing. With a form value of 25 and a list value of 40 the answer is 40.
    answer = record->value;
    // The game lets a stack's own data change its worth; the value fields the
    // cards read directly know nothing of it.
    if (list)
      if (ExtraListRecord* extra = KnownList(list, "TESForm::GetValue"))
        if (extra->value) answer = *extra->value;
  });
  return answer;
}

bool SIM_GAMECALL IsJunk(void* ammo) {
  bool answer = false;
  Fake("TESAmmo::IsJunk", [&] {
    if (Tracing()) Trace("TESAmmo::IsJunk", Json::array({Id(ammo)}));
    // A form that is not ammunition also ends in false, so false alone does not show that the
    // argument was right.
    if (FormRecord* form = FormOfKind(ammo, FormKind::kAmmo, "ammunition", "TESAmmo::IsJunk"))
      answer = form->junk;
  });
  return answer;
}

// The argument is the address of the short name field. The form is found by that address, and the
// field's content is not read here.
const char* SIM_GAMECALL GetStringFromHash(void* field) {
  // An empty text and not null, so that a caller still has a string to read after a fault.
  const char* answer = "";
  Fake("GetStringFromHash", [&] {
    // Looked up before the trace, so that the trace can name the field by the form that owns it.
    FormRecord* form = TheWorld().FormByShortName(field);
    if (Tracing())
      Trace("GetStringFromHash", Json::array({form ? Json(form->id + ".shortName") : Id(field)}));
    if (!form)
      return ReportFault(
          "GetStringFromHash called with something that is no ammunition's short name field");
    // Points into the record's own string: the caller must not free it, and it holds only until
    // that string changes.
    answer = form->name->c_str();
  });
  return answer;
}

// --- Instance data and weapons ---

void* SIM_GAMECALL CalcInstanceData(void* record, void* form, void* extraInstance) {
  // Fills the caller's 16-byte record with the form's pointer at byte 0 and the instance data's at
  // byte 8, the places WeaponOfRecord reads. Instance data handed out carries one more reference,
  // which the caller has to drop; DestroyInstance in world_tables.cpp reports a count that is not
  // 0.
  Fake("CalcInstanceData", [&] {
    World& world = TheWorld();
    if (Tracing())
      Trace("CalcInstanceData",
            Json::array({Id(form), extraInstance ? Json("extra instance data") : Json()}));
    if (!record) return ReportFault("CalcInstanceData called without an object instance record");
    // A record that was not zeroed is reported but filled all the same, since both words are
    // overwritten below.
    if (!AllZero(record, 16))
      ReportFault("CalcInstanceData: the object instance record was not zeroed");
    FormRecord* item = KnownForm(form, "CalcInstanceData");
    InstanceRecord* instance = nullptr;
    // Null is a valid argument and gives a null second word. The form's default instance data is
    // not put in its place.
    if (extraInstance) {
      instance = world.InstanceOfExtra(extraInstance);
      // Leaves before either word is written, so the record keeps what the caller had in it.
      if (!instance)
        return ReportFault("CalcInstanceData called with something that is no extra instance data");
    }
    // For an unknown form the caller's own pointer is stored back, so the record still shows what
    // was asked for.
    Put(record, 0, reinterpret_cast<std::uintptr_t>(item ? item->block : form));
    Put(record, 8, reinterpret_cast<std::uintptr_t>(instance ? instance->block : nullptr));
    // The caller gets a reference of its own on what it is handed.
    if (instance) AtomicAdd(instance->block, layout::kInstanceRefCount, 1);
  });
  return record;
}

// The weapon of an object instance record, and its instance data.
FormRecord* WeaponOfRecord(const void* record, const char* where, InstanceRecord** instance) {
  *instance = nullptr;
  // Must come before the reads below, which go through the record.
  if (!record) {
    ReportFault(std::string(where) + " called without an object instance record");
    return nullptr;
  }
  // The result is not tested yet, so that the instance word is checked even when the first word is
  // no weapon.
  FormRecord* weapon = FormOfKind(GetPointer(record, 0), FormKind::kWeapon, "a weapon", where);
  // Unknown instance data makes the whole record unusable: null is returned even for a good
  // weapon, and the callers keep their answer of 0. A weapon without instance data does come back,
  // with *instance null.
  if (!KnownInstance(GetPointer(record, 8), where, instance)) return nullptr;
  return weapon;
}

// Takes the form and the instance data as two arguments, where GetWeaponRange and
// GetWeaponAccuracy take them from one record.
float SIM_GAMECALL GetShootSpeed(void* form, void* instance) {
  float answer = 0;
  Fake("TESObjectWEAP::GetShootSpeed", [&] {
    if (Tracing()) Trace("TESObjectWEAP::GetShootSpeed", Json::array({Id(form), Id(instance)}));
    FormRecord* weapon =
        FormOfKind(form, FormKind::kWeapon, "a weapon", "TESObjectWEAP::GetShootSpeed");
    InstanceRecord* data = nullptr;
    if (!weapon || !KnownInstance(instance, "TESObjectWEAP::GetShootSpeed", &data)) return;
    // The instance's rate is used if it has one, otherwise the weapon's, also when data is null.
    answer = data && data->rateOfFire ? *data->rateOfFire : weapon->rateOfFire;
  });
  return answer;
}

float SIM_GAMECALL GetWeaponRange(void* record) {
  float answer = 0;
  Fake("GetWeaponRange", [&] {
    InstanceRecord* data = nullptr;
    FormRecord* weapon = WeaponOfRecord(record, "GetWeaponRange", &data);
    // WeaponOfRecord has already reported a null record; the test here keeps the trace from
    // reading through it.
    if (Tracing() && record)
      Trace("GetWeaponRange", Json::array({Id(GetPointer(record, 0)), Id(GetPointer(record, 8))}));
    // With a weapon range of 100, instance data holding 150 gives 150, and instance data without a
    // range gives 100.
    if (weapon) answer = data && data->range ? *data->range : weapon->range;
  });
  return answer;
}

float SIM_GAMECALL GetWeaponAccuracy(void* record, void* player) {
  float answer = 0;
  Fake("GetWeaponAccuracy", [&] {
    InstanceRecord* data = nullptr;
    FormRecord* weapon = WeaponOfRecord(record, "GetWeaponAccuracy", &data);
    if (Tracing() && record)
      Trace("GetWeaponAccuracy",
            Json::array({Id(GetPointer(record, 0)), Id(GetPointer(record, 8)), Id(player)}));
    // The result is not used: a wrong actor is reported, but the accuracy is answered anyway and
    // does not depend on the actor.
    IsPlayer(player, "GetWeaponAccuracy", "the actor");
    if (weapon) answer = data && data->accuracy ? *data->accuracy : weapon->accuracy;
  });
  return answer;
}

// Takes the form alone, so instance data has no say in the attack speed.
std::uint32_t SIM_GAMECALL GetAttackSpeed(void* form) {
  std::uint32_t answer = 0;
  Fake("TESObjectWEAP::GetAttackSpeed", [&] {
    if (Tracing()) Trace("TESObjectWEAP::GetAttackSpeed", Json::array({Id(form)}));
    if (FormRecord* weapon =
            FormOfKind(form, FormKind::kWeapon, "a weapon", "TESObjectWEAP::GetAttackSpeed"))
      answer = weapon->attackSpeed;
  });
  return answer;
}

const char* SIM_GAMECALL GetWeaponSpeedDesc(std::uint32_t code) {
  const char* answer = "";
  Fake("GetWeaponSpeedDesc", [&] {
    if (Tracing()) Trace("GetWeaponSpeedDesc", Json::array({code}));
    // The code is passed on without a range check here; what the world answers replaces the empty
    // default.
    answer = TheWorld().SpeedDescription(code);
  });
  return answer;
}

}  // namespace

// The functions above are local to this file, so these lines are how they become reachable from
// outside. A new one needs a line here, under the same name that it uses in its trace and faults.
void RegisterItemFakes() {
  SIM_GAME_FUNCTION("ExtraDataList::GetExtraData", &GetExtraData);
  SIM_GAME_FUNCTION("ExtraDataList::GetExtraInstanceData", &GetExtraInstanceData);
  SIM_GAME_FUNCTION("ExtraDataList::GetCurrentHealth", &GetCurrentHealth);
  SIM_GAME_FUNCTION("ExtraDataList::GetCharge", &GetCharge);
  SIM_GAME_FUNCTION("ExtraDataList::GetEffectiveMod", &GetEffectiveMod);
  SIM_GAME_FUNCTION("ExtraDataList::GetExtraEnchantmentItem", &GetExtraEnchantmentItem);
  SIM_GAME_FUNCTION("TESForm::GetWeight", &GetWeight);
  SIM_GAME_FUNCTION("TESForm::GetValue", &GetValue);
  SIM_GAME_FUNCTION("TESAmmo::IsJunk", &IsJunk);
  SIM_GAME_FUNCTION("GetStringFromHash", &GetStringFromHash);
  SIM_GAME_FUNCTION("CalcInstanceData", &CalcInstanceData);
  SIM_GAME_FUNCTION("TESObjectWEAP::GetShootSpeed", &GetShootSpeed);
  SIM_GAME_FUNCTION("GetWeaponRange", &GetWeaponRange);
  SIM_GAME_FUNCTION("GetWeaponAccuracy", &GetWeaponAccuracy);
  SIM_GAME_FUNCTION("TESObjectWEAP::GetAttackSpeed", &GetAttackSpeed);
  SIM_GAME_FUNCTION("GetWeaponSpeedDesc", &GetWeaponSpeedDesc);
}

}  // namespace sim

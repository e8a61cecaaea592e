// Magic effects, their texts and the descriptions of forms.
#include "world/world_fake_support.h"

namespace sim {
namespace {

using namespace fakes;

// --- Magic effects ---

bool SIM_GAMECALL EvaluationConditions(void* conditions, void* actor, void* target) {
  bool answer = false;
  Fake("EvaluationConditions", [&] {
    // The condition list stands in the trace as a JSON null; only the two actors are identified.
    if (Tracing()) Trace("EvaluationConditions", Json::array({Json(), Id(actor), Id(target)}));
    // A wrong actor is reported, yet the evaluation goes on, because the answer depends on the
    // condition list alone.
    IsPlayer(actor, "EvaluationConditions", "the first actor");
    IsPlayer(target, "EvaluationConditions", "the second actor");
    // Two different negatives: a null pointer means that no condition list lies at this address,
    // which is a fault, while a pointer to false means that the conditions do not hold.
    const bool* hold = TheWorld().ConditionsAt(conditions);
    if (!hold)
      return ReportFault("EvaluationConditions called with something that is no condition list");
    answer = *hold;
  });
  return answer;
}

// Reports an unknown effect itself, so callers only test for null and must not report it again.
EffectRecord* KnownEffect(const void* effect, const char* where) {
  EffectRecord* record = TheWorld().EffectAt(effect);
  if (!record)
    ReportFault(std::string(where) + " called with " + TheWorld().Describe(effect) +
                " as the effect");
  return record;
}

float SIM_GAMECALL GetMagnitude(void* effect) {
  float answer = 0;
  Fake("MagicItem::EffectItem::GetMagnitude", [&] {
    if (Tracing()) Trace("MagicItem::EffectItem::GetMagnitude", Json::array({Id(effect)}));
    // This number is kept apart from the calcMagnitude that CalcMagicEffect gives, so the two may
    // differ for the same effect.
    if (EffectRecord* record = KnownEffect(effect, "MagicItem::EffectItem::GetMagnitude"))
      answer = record->getMagnitude;
  });
  return answer;
}

// Gives the magnitude and duration and also notes them in Accounts().calculated. CalcDescription
// compares its arguments with that note, so this call has to come first for each effect.
void SIM_GAMECALL CalcMagicEffect(void* form, void* effect, float* magnitude, float* duration) {
  Fake("CalcMagicEffect", [&] {
    if (Tracing()) Trace("CalcMagicEffect", Json::array({Id(form), Id(effect)}));
    EffectRecord* record = KnownEffect(effect, "CalcMagicEffect");
    FormRecord* item = KnownForm(form, "CalcMagicEffect");
    // Has to precede the next check, which reads through both pointers.
    if (!magnitude || !duration)
      return ReportFault(
          "CalcMagicEffect called without a place for the magnitude or the duration");
    // The caller must zero both numbers beforehand. A breach is reported without ending the call.
    if (*magnitude != 0.0f || *duration != 0.0f)
      ReportFault("CalcMagicEffect: the magnitude and duration were not zeroed");
    // With an unknown effect or form, both outputs stay as they were and nothing is noted for
    // CalcDescription.
    if (!record || !item) return;
    // An effect of another form is reported, but its numbers are still handed out and noted.
    if (record->owner != item)
      ReportFault("CalcMagicEffect called with " + record->label + " for " + item->id +
                  ", whose effect it is not");
    *magnitude = record->calcMagnitude;
    *duration = record->calcDuration;
    // Magnitude first, duration second, the order CalcDescription reads them in. A repeated call
    // replaces the earlier note.
    Accounts().calculated[record] = {record->calcMagnitude, record->calcDuration};
  });
}

void SIM_GAMECALL GetModifiedValueName(void* effect, void* buffer) {
  Fake("GetModifiedValueName", [&] {
    if (Tracing()) Trace("GetModifiedValueName", Json::array({Id(effect)}));
    EffectRecord* record = KnownEffect(effect, "GetModifiedValueName");
    // The buffer is checked first, so a bad one is noticed even when the effect is unknown.
    if (!CheckTextBuffer(buffer, 16, "GetModifiedValueName") || !record) return;
    FillTextBuffer(buffer, record->name, "the modified value name of " + record->label);
  });
}

void SIM_GAMECALL CalcDescription(void* effect, void* buffer, const char* prefix,
                                  const char* suffix, float magnitude, float duration) {
  Fake("MagicItem::EffectItem::CalcDescription", [&] {
    const char* where = "MagicItem::EffectItem::CalcDescription";
    if (Tracing()) Trace(where, Json::array({Id(effect), magnitude, duration}));
    EffectRecord* record = KnownEffect(effect, where);
    if (!CheckTextBuffer(buffer, 16, where)) return;
    // The null tests come first because the others read the first character of each text.
    if (!prefix || !suffix || *prefix || *suffix)
      ReportFault(std::string(where) + ": the two texts are not both the empty text");
    if (!record) return;
    // A missing note and differing numbers are both faults, but the text is filled in either way.
    // If CalcMagicEffect gave 25 and 10, a call with 25 and 0 is reported.
    auto found = Accounts().calculated.find(record);
    if (found == Accounts().calculated.end())
      ReportFault(std::string(where) + " for " + record->label + " before CalcMagicEffect");
    else if (!SameFloat(found->second.first, magnitude) ||
             !SameFloat(found->second.second, duration))
      ReportFault(std::string(where) + " for " + record->label + " with magnitude " +
                  Json(magnitude).dump() + " and duration " + Json(duration).dump() +
                  ", not what CalcMagicEffect gave");
    // The stored description is used as it stands; magnitude and duration are checked above but
    // not worked into the text.
    FillTextBuffer(buffer, record->description, "the description of " + record->label);
  });
}

void* SIM_GAMECALL GetActorValueCollector() {
  void* answer = nullptr;
  Fake("GetActorValueCollector", [&] {
    if (Tracing()) Trace("GetActorValueCollector", Json::array());
    answer = TheWorld().ActorValueCollection();
  });
  return answer;
}

void SIM_GAMECALL GetDescription(void* component, void* buffer, void* third) {
  Fake("TESDescription::Get", [&] {
    World& world = TheWorld();
    // A null pointer means that this is no description component, which is a fault. A pointer to
    // an empty optional is a component without a text and is passed on to FillTextBuffer as such.
    const std::optional<std::string>* text = world.DescriptionAt(component);
    if (Tracing())
      Trace("TESDescription::Get",
            Json::array({text ? Json("description component") : Json(), Id(third)}));
    // A book's description is what the quick use reads it with.
    if (FormRecord* book = world.BookByDescription(component))
      AddRecord(Json{{"game", "TESDescription::Get"}, {"book", book->id}});
    // Comes after the book is recorded, so a reading counts even if the buffer is then refused.
    if (!CheckTextBuffer(buffer, 12, "TESDescription::Get")) return;
    if (third) ReportFault("TESDescription::Get: the third argument is not null");
    if (!text)
      return ReportFault(
          "TESDescription::Get called with something that is no description component");
    FillTextBuffer(buffer, *text, "a description text");
  });
}

}  // namespace

// Makes the file's local functions reachable by name; one left out here cannot be called from
// outside.
void RegisterMagicFakes() {
  SIM_GAME_FUNCTION("EvaluationConditions", &EvaluationConditions);
  SIM_GAME_FUNCTION("MagicItem::EffectItem::GetMagnitude", &GetMagnitude);
  SIM_GAME_FUNCTION("CalcMagicEffect", &CalcMagicEffect);
  SIM_GAME_FUNCTION("GetModifiedValueName", &GetModifiedValueName);
  SIM_GAME_FUNCTION("MagicItem::EffectItem::CalcDescription", &CalcDescription);
  SIM_GAME_FUNCTION("GetActorValueCollector", &GetActorValueCollector);
  SIM_GAME_FUNCTION("TESDescription::Get", &GetDescription);
}

}  // namespace sim

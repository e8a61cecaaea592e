/*
 * Builds the effect rows and the description of a form that carries an effect list. With the
 * syringer keyword the effects only supply description text; otherwise each effect that passes the
 * filter becomes a row or, failing that, a candidate description. The first description set is
 * kept, and the form's own text is looked up last, only if none is there.
 */
#include <cstdio>

#include "address/entry_points.h"
#include "game/truncate.h"
#include "itemcard/card_records.h"
#include "itemcard/decimals.h"
#include "itemcard/kind_rows.h"
#include "widget/heap.h"

namespace lw::itemcard {

namespace {

struct EffectAmounts {
  float magnitude = 0.0f;
  float duration = 0.0f;
};

EffectAmounts CalcEffect(void* form, void* effect) {
  EffectAmounts amounts;
  ep::CalcMagicEffect(form, effect, &amounts.magnitude, &amounts.duration);
  return amounts;
}

// Per second, unless the effect is short or its setting says it does not scale.
bool ScalesWithDuration(void* setting, float duration) {
  // A NaN duration fails this comparison and so never counts as per second; 0.5 fails it too,
  // while 10 goes on to the flag and archetype tests.
  return duration >= 1.0f &&
         (effect_setting::Flags::Read(setting) & effect_setting::kNoDurationScalingFlag) == 0 &&
         effect_setting::Archetype::Read(setting) != effect_setting::kPercentArchetype;
}

// The archetype alone is enough; otherwise the setting's primary actor value must be the
// collection's percent value. The null test keeps a setting without an actor value from matching
// an empty entry.
bool ShowsPercent(void* setting) {
  if (effect_setting::Archetype::Read(setting) == effect_setting::kPercentArchetype) return true;
  void* collection = ep::GetActorValueCollector();
  if (collection == nullptr) return false;
  void* percentValue = actor_value_collection::PercentValue::Read(collection);
  return percentValue != nullptr &&
         effect_setting::PrimaryActorValue::Read(setting) == percentValue;
}

void AppendEffectRow(CardBuilder& builder, const char* key, const EffectAmounts& amounts,
                     bool percent, bool perSecond) {
  // Going through 64 bits keeps durations from 2^31 up to 2^32 intact. 7.9 gives 7, and NaN gives
  // 0 because the indefinite value has its low 32 bits clear.
  const auto duration = static_cast<std::uint32_t>(game::TruncateToInt64(amounts.duration));
  char* text = builder.ValueBuffer();
  std::size_t length =
      WriteNumberText(text, kValueBufferSize, amounts.magnitude, DecimalsFor(amounts.magnitude));
  // The suffix overwrites the number's terminator. The length is at most one less than the buffer
  // size, so there is always room for a new one; 2.5 with both marks reads "2.5%/s".
  std::snprintf(text + length, kValueBufferSize - length, "%s%s", percent ? "%" : "",
                perSecond ? "/s" : "");
  Row row(builder);
  row.String("key", key).UInt("duration", duration);
  if (percent) row.Flag("showAsPercent");
  if (perSecond) row.Flag("scaleWithDuration");
  row.String("magnitude", text).Append();
}

void SetDescriptionOnce(CardBuilder& builder, const char* text) {
  if (!builder.HasMember("description")) builder.SetString("description", text);
}

// Syringer ammunition: the effects only lend their text to the description.
void DescribeFromEffects(CardBuilder& builder, void** effects, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) {
    void* effect = effects[i];
    if (effect == nullptr) continue;
    const EffectAmounts amounts = CalcEffect(builder.Form(), effect);
    // Declared inside the loop so that each effect starts with its own buffer.
    widget::HeapTextBuffer description;
    ep::MagicItem::EffectItem::CalcDescription(effect, &description, "", "", amounts.magnitude,
                                               amounts.duration);
    if (!IsEmpty(description.text)) SetDescriptionOnce(builder, description.text);
  }
}

// The modified value's name is tried first. An effect without a name, or with a magnitude of zero,
// falls back to its description text.
void AppendEffect(CardBuilder& builder, void* effect) {
  void* setting = effect::Setting::Read(effect);
  const EffectAmounts amounts = CalcEffect(builder.Form(), effect);
  // Declared in the reverse of the order they go back to the heap.
  widget::HeapTextBuffer description;
  widget::HeapTextBuffer name;
  ep::GetModifiedValueName(effect, &name);
  if (!IsEmpty(name.text) && amounts.magnitude != 0.0f) {  // NaN is shown
    AppendEffectRow(builder, name.text, amounts, ShowsPercent(setting),
                    ScalesWithDuration(setting, amounts.duration));
  } else {
    ep::MagicItem::EffectItem::CalcDescription(effect, &description, "", "", amounts.magnitude,
                                               amounts.duration);
    // The first character picks the form: "$abc" and "%abc" both become a row with the key "abc",
    // the latter as a percentage, and any other text is offered as the card's description.
    const char* text = description.text;
    if (IsEmpty(text)) {
      // Nothing to show.
    } else if (text[0] == '$' || text[0] == '%') {
      // A translated label with the magnitude beside it.
      AppendEffectRow(builder, text + 1, amounts, text[0] == '%',
                      ScalesWithDuration(setting, amounts.duration));
    } else {
      SetDescriptionOnce(builder, text);
    }
  }
}

}  // namespace

void AppendConsumableRows(CardBuilder& builder) {
  void* form = builder.Form();
  void** effects = EffectList::Entries::Read(form);
  // A null array counts as empty, so both loops below are skipped and the form's own description
  // can still be used.
  const std::uint32_t count = effects ? EffectList::Count::Read(form) : 0;
  if (HasKeyword(aid::Keywords::Ptr(form), ep::pSyringerAmmoKW.Get())) {
    DescribeFromEffects(builder, effects, count);
  } else {
    void* player = ep::g_player.Get();
    for (std::uint32_t i = 0; i < count; ++i) {
      if (effects[i] != nullptr && PassesEffectFilter(effects[i], player)) {
        AppendEffect(builder, effects[i]);
      }
    }
  }
  if (!builder.HasMember("description")) {
    widget::HeapTextBuffer description;
    ep::TESDescription::Get(aid::Description::Ptr(form), &description, nullptr);
    if (!IsEmpty(description.text)) builder.SetString("description", description.text);
  }
}

}  // namespace lw::itemcard

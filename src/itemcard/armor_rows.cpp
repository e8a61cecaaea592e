/*
 * Turns an armour form and its instance data into card rows, in the order modifiers, damage,
 * health, enchantment effects; the order of the calls is the order of the rows. Values formatted
 * here go through the builder's one shared buffer, so each row is appended before the next value
 * is written.
 */
#include <cstddef>

#include "address/entry_points.h"
#include "game/truncate.h"
#include "game/vcall.h"
#include "itemcard/card_records.h"
#include "itemcard/decimals.h"
#include "itemcard/kind_rows.h"

namespace lw::itemcard {

namespace {

using List = GameArray<unsigned char>;
using PointerList = GameArray<void*>;

void AppendModifierRows(CardBuilder& builder, void* instanceData) {
  // The list is read again before each entry: the game owns it.
  for (std::uint32_t i = 0;; ++i) {
    void* list = instance::ActorValueModifiers::Read(instanceData);
    if (list == nullptr || i >= List::Count::Read(list)) break;
    unsigned char* entries = List::Entries::Read(list);
    if (entries == nullptr) break;
    // The list is typed as bytes, so the stride is applied by hand: entry 3 starts at byte 48.
    const unsigned char* entry = entries + std::size_t{i} * actor_value_modifier::kEntrySize;
    const char* name =
        ep::ActorValueInfo::GetDisplayName(actor_value_modifier::ActorValue::Read(entry));
    if (IsEmpty(name)) continue;
    builder.AppendLabelledRow(name,
                              builder.Format("%u", actor_value_modifier::Amount::Read(entry)));
  }
}

void AppendHealthRow(CardBuilder& builder, void* effectiveInstance) {
  void* form = builder.Form();
  if (!HasKeyword(armor::Keywords::Ptr(form), ep::GeHealthtKW())) return;
  const std::int32_t full = ep::TESObjectARMO::GetFullHealth(form, effectiveInstance);
  const float current = ep::ExtraDataList::GetCurrentHealth(builder.ExtraDataList(), form);
  // The current value is cut toward zero, so 99.9 of 100 reads "99/100".
  builder.AppendLabelledRow("$health",
                            builder.Format("%d/%d", game::TruncateToInt32(current), full));
}

void AppendEffectRows(CardBuilder& builder, void* enchantment, void* player) {
  // Unlike the modifier list, the array and its count are read once and used for the whole loop.
  void** effects = EffectList::Entries::Read(enchantment);
  const std::uint32_t count = EffectList::Count::Read(enchantment);
  if (effects == nullptr) return;
  for (std::uint32_t i = 0; i < count; ++i) {
    void* effect = effects[i];
    if (effect == nullptr || !PassesEffectFilter(effect, player)) continue;
    if (ep::MagicItem::EffectItem::GetMagnitude(effect) == 0.0f) continue;  // NaN passes
    void* actorValue = effect_setting::PrimaryActorValue::Read(effect::Setting::Read(effect));
    if (actorValue == nullptr) continue;
    const char* name = ep::ActorValueInfo::GetDisplayName(actorValue);
    if (IsEmpty(name)) continue;
    const float magnitude = effect::Magnitude::Read(effect);
    // The number goes straight into the shared buffer: 12.5 needs one decimal and reads "12.5".
    WriteNumberText(builder.ValueBuffer(), kValueBufferSize, magnitude, DecimalsFor(magnitude));
    builder.AppendLabelledRow(name, builder.ValueBuffer());
  }
}

// Three sources are shown in turn: the instance's list, the form's own enchantment, then the one
// in the extra data. Nothing merges them, so an effect present in two sources gives two rows.
void AppendEnchantmentRows(CardBuilder& builder, void* effectiveInstance) {
  void* player = ep::g_player.Get();
  if (effectiveInstance != nullptr) {
    void* list = game::VCall<void*>(effectiveInstance, instance::kEnchantmentsSlot);
    if (list != nullptr) {
      void** enchantments = PointerList::Entries::Read(list);
      const std::uint32_t count = PointerList::Count::Read(list);
      // A null array ends the loop before the first index, whatever the count says.
      for (std::uint32_t i = 0; enchantments != nullptr && i < count; ++i) {
        if (enchantments[i] != nullptr) AppendEffectRows(builder, enchantments[i], player);
      }
    }
  }
  if (void* own = armor::Enchantment::Read(builder.Form())) {
    AppendEffectRows(builder, own, player);
  }
  if (void* extra = ep::ExtraDataList::GetExtraEnchantmentItem(builder.ExtraDataList())) {
    AppendEffectRows(builder, extra, player);
  }
}

}  // namespace

// Must run while the instance still holds its reference, since DropReference can destroy the data
// read here. Without effective data the modifier rows and the instance's enchantments are left
// out, but the other steps still run.
void AppendArmorRows(CardBuilder& builder, InstanceData& instance) {
  void* effective = instance.Effective();
  if (effective != nullptr) AppendModifierRows(builder, effective);
  AppendDamageRows(builder, DamageRowKind::kArmor);
  AppendHealthRow(builder, effective);
  AppendEnchantmentRows(builder, effective);
}

}  // namespace lw::itemcard

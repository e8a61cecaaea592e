/*
 * Builds a weapon's rows in the order damage, ammunition, handling, and holds the damage and
 * description steps that armor uses too. The instance data passed in must still hold its reference
 * while these rows are made, because ammunition, rate of fire, range and accuracy are read through
 * it. The description is set separately, from the stack's extra data, so it does not need that
 * reference.
 */
#include "address/entry_points.h"
#include "game/truncate.h"
#include "itemcard/card_records.h"
#include "itemcard/kind_rows.h"
#include "widget/heap.h"

namespace lw::itemcard {

namespace {

void AppendAmmunitionRow(CardBuilder& builder, void* ammo) {
  void* player = ep::g_player.Get();
  if (player == nullptr) return;  // no one to count the rounds of
  const bool junk = ep::TESAmmo::IsJunk(ammo);
  Row row(builder);
  row.String("key", ep::GetStringFromHash(ammo::ShortName::Ptr(ammo))).Flag("isAmmo");
  // The dash needs both conditions: junk ammunition still shows its count while the player's field
  // is zero.
  if (junk && player::AmmoRowField::Read(player) != 0) {
    row.String("value", "-");
  } else {
    row.String("value", builder.Format("%d", ep::Actor::GetItemCount(player, ammo)));
  }
  row.Append();
}

void AppendHandlingRows(CardBuilder& builder, InstanceData& instance) {
  void* form = builder.Form();
  const std::uint8_t type = weapon::WeaponType::Read(form);
  // A type that is neither ranged nor within the melee range gets no handling row.
  if (type == weapon::kRangedType) {
    const float rateOfFire = ep::TESObjectWEAP::GetShootSpeed(form, instance.Effective());
    builder.AppendLabelledRow("$ROF", builder.Format("%d", game::TruncateToInt32(rateOfFire)));
    const float range = ep::GetWeaponRange(instance.Record());
    builder.AppendLabelledRow("$rng", builder.Format("%d", game::TruncateToInt32(range)));
    // Accuracy is the player's with this weapon: none without a player.
    if (void* player = ep::g_player.Get()) {
      const float accuracy = ep::GetWeaponAccuracy(instance.Record(), player);
      builder.AppendLabelledRow("$acc", builder.Format("%d", game::TruncateToInt32(accuracy)));
    }
  } else if (type <= weapon::kLastMeleeType) {
    const char* speed = ep::GetWeaponSpeedDesc(ep::TESObjectWEAP::GetAttackSpeed(form));
    builder.AppendLabelledRow("$speed", builder.Format("%s", TextOrEmpty(speed)));
  }
}

}  // namespace

void AppendDamageRows(CardBuilder& builder, DamageRowKind kind) {
  // The item record points at this stack record, so both are locals that stay alive through the
  // collector call.
  StackRecord stack;
  stack.extraDataList = builder.ExtraDataList();
  ItemRecord item{builder.Form(), &stack};
  CollectorRecord collector;
  if (kind == DamageRowKind::kWeapon) {
    ep::CollectDamageInfo(&item, &stack, &collector);
  } else {
    ep::CollectResistInfo(&item, &stack, &collector, 1.0f);
  }
  const char* flag = kind == DamageRowKind::kWeapon ? "isWeapon" : "isArmor";
  if (collector.entries != nullptr) {
    for (std::uint32_t i = 0; i < collector.count; ++i) {
      const CollectorEntry& entry = collector.entries[i];
      // Only an exact zero is dropped. A value of 12.9 shows as 12, and 0.4 keeps its row but
      // shows as 0.
      if (entry.value == 0.0f) continue;  // NaN is shown
      Row(builder)
          .UInt("damageType", entry.damageType)
          .Flag(flag)
          .String("value", builder.Format("%d", game::TruncateToInt32(entry.value)))
          .Append();
    }
    // Released only after the loop, since the rows are read straight from the collector's entries.
    ep::ReleaseSimpleColllector(&collector);
  }
}

void SetModificationDescription(CardBuilder& builder) {
  void* modification = ep::ExtraDataList::GetEffectiveMod(builder.ExtraDataList());
  if (modification == nullptr) return;
  widget::HeapTextBuffer text;
  ep::TESDescription::Get(modification::Description::Ptr(modification), &text, nullptr);
  // Set even when empty: the card then ends with an empty description row.
  builder.SetString("description", text.Text());
}

void AppendWeaponRows(CardBuilder& builder, InstanceData& instance) {
  AppendDamageRows(builder, DamageRowKind::kWeapon);
  void* effective = instance.Effective();
  // Instance data, when there is any, decides alone: if its ammunition is null the row is left
  // out, and the form's own ammunition is not tried.
  void* ammo = effective ? instance::Ammo::Read(effective) : weapon::Ammo::Read(builder.Form());
  if (ammo != nullptr) AppendAmmunitionRow(builder, ammo);
  AppendHandlingRows(builder, instance);
}

}  // namespace lw::itemcard

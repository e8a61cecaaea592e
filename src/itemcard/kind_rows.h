#pragma once
// The rows each kind of item puts ahead of the shared rows, and what the
// kinds share with each other.
#include <cstdint>

#include "itemcard/card_builder.h"
#include "itemcard/instance_data.h"

namespace lw::itemcard {

// Weapons: damage, ammunition and handling rows.
void AppendWeaponRows(CardBuilder& builder, InstanceData& instance);
// Armor: actor value modifiers, resistances, health and enchantment effects.
void AppendArmorRows(CardBuilder& builder, InstanceData& instance);
// Aid items: effect rows, and the card's description settled.
void AppendConsumableRows(CardBuilder& builder);
// Miscellaneous items: one row per crafting component.
void AppendComponentRows(CardBuilder& builder);
// Caps: the player's count, right after the value row.
void AppendCapsRow(CardBuilder& builder);
// Charged ammunition: remaining charge of the capacity.
void AppendChargeRow(CardBuilder& builder);

// Shared by weapons and armor.
enum class DamageRowKind { kWeapon, kArmor };
// Runs the game's collector (damage for weapons, resistances for armor) over
// the card's form and stack, one row per non-zero entry.
void AppendDamageRows(CardBuilder& builder, DamageRowKind kind);
// The card's "description" from the stack's effective modification, if any.
void SetModificationDescription(CardBuilder& builder);

// Shared by armor and aid items.
bool HasKeyword(void* keywordList, void* keyword);
// Not hidden from the interface, and both condition lists hold for the player;
// false with no player.
bool PassesEffectFilter(void* effect, void* player);

}  // namespace lw::itemcard

#pragma once
// The records the card builder hands to the game's item functions, and where
// the builder finds what it reads in the game's own objects.
#include <cstddef>
#include <cstdint>

#include "game/field.h"

namespace lw::itemcard {

// ---- Records the builder makes on its stack -------------------------------

// {object form, computed instance data}: filled by CalcInstanceData, then read
// by the weapon range and accuracy functions.
struct ObjectInstanceRecord {
  void* form = nullptr;
  void* instanceData = nullptr;
};
static_assert(offsetof(ObjectInstanceRecord, instanceData) == 8);
static_assert(sizeof(ObjectInstanceRecord) == 16);

// An inventory stack as the collectors want it: only the extra data list.
struct StackRecord {
  std::uint64_t unused[3] = {};
  void* extraDataList = nullptr;
};
static_assert(offsetof(StackRecord, extraDataList) == 24);
static_assert(sizeof(StackRecord) == 32);

struct ItemRecord {
  void* object = nullptr;
  StackRecord* stack = nullptr;
};
static_assert(offsetof(ItemRecord, stack) == 8);
static_assert(sizeof(ItemRecord) == 16);

// One damage or resistance value.
struct CollectorEntry {
  std::uint32_t damageType;
  float value;
};
static_assert(sizeof(CollectorEntry) == 8);

// Filled by the damage and resistance collectors; the entry array is theirs
// and goes back through ReleaseSimpleColllector.
struct CollectorRecord {
  std::uint64_t unused0 = 0;
  CollectorEntry* entries = nullptr;
  std::uint64_t unused16 = 0;
  std::uint32_t count = 0;
  std::uint32_t unused28 = 0;
};
static_assert(offsetof(CollectorRecord, entries) == 8);
static_assert(offsetof(CollectorRecord, count) == 24);
static_assert(sizeof(CollectorRecord) == 32);

// ---- The game's objects ----------------------------------------------------

// The game's array shape: entries pointer, then the count 16 bytes in.
template <class Entry, std::size_t EntriesOffset = 0, std::size_t CountOffset = 0x10>
struct GameArray {
  using Entries = game::Field<Entry*, EntriesOffset>;
  using Count = game::Field<std::uint32_t, CountOffset>;
};

namespace form {
using Type = game::Field<std::uint8_t, 0x1A>;
using FormId = game::Field<std::uint32_t, 0x14>;
// Virtual slot answering the form's default instance data.
inline constexpr std::size_t kDefaultInstanceDataSlot = 87;
}  // namespace form

// Form type codes the card knows.
enum class FormKind : std::uint8_t {
  kArmor = 29,
  kBook = 30,
  kMisc = 35,
  kWeapon = 43,
  kAmmo = 44,
  kKey = 47,
  kAid = 48,
  kNote = 50,
};

// Extra data types the card asks for.
inline constexpr std::uint8_t kExtraCount = 36;
inline constexpr std::uint8_t kExtraQuestItem = 136;

namespace count_extra {
using Count = game::Field<std::int16_t, 0x18>;
}

// A keyword list component: virtual slot 1 (keyword, null) tells whether the
// form has the keyword.
inline constexpr std::size_t kHasKeywordSlot = 1;

namespace book {
using Value = game::Field<std::int32_t, 0xD0>;
using Flags = game::Field<std::uint8_t, 0x170>;
inline constexpr std::uint8_t kReadFlag = 0x08;
inline constexpr std::uint8_t kSkillBookFlag = 0x10;
}  // namespace book

namespace note {
using Value = game::Field<std::int32_t, 0x80>;
}

namespace misc {
using Value = game::Field<std::int32_t, 0xD0>;
using Components = game::Field<void*, 0x158>;
// 16-byte entries of the component list.
inline constexpr std::size_t kComponentEntrySize = 16;
using ComponentForm = game::Field<void*, 0>;
using ComponentQuantity = game::Field<std::uint32_t, 8>;
// The component form's full-name component; its slot 8 answers the name.
using FullName = game::Member<0x68>;
inline constexpr std::size_t kFullNameSlot = 8;
inline constexpr std::uint32_t kCapsFormId = 0xF;
}  // namespace misc

namespace ammo {
using Value = game::Field<std::int32_t, 0xE8>;
using Keywords = game::Member<0x138>;
using ShortName = game::Member<0x178>;
}  // namespace ammo

namespace weapon {
using Ammo = game::Field<void*, 0x200>;
using WeaponType = game::Field<std::uint8_t, 0x2CF>;
inline constexpr std::uint8_t kRangedType = 9;
inline constexpr std::uint8_t kLastMeleeType = 6;
}  // namespace weapon

namespace armor {
using Keywords = game::Member<0x210>;
using Enchantment = game::Field<void*, 0x90>;
}  // namespace armor

namespace aid {
using Value = game::Field<std::int32_t, 0x1A8>;
using Keywords = game::Member<0x80>;
using Description = game::Member<0x190>;
}  // namespace aid

// Enchantments and aid items hold their effects the same way.
using EffectList = GameArray<void*, 0x98, 0xA8>;

namespace instance {
using RefCount = game::Field<std::uint32_t, 0x08>;
using Ammo = game::Field<void*, 0x68>;
using ActorValueModifiers = game::Field<void*, 0x38>;
// Virtual slot answering the list of enchantments the instance adds.
inline constexpr std::size_t kEnchantmentsSlot = 7;
inline constexpr std::size_t kDestructorSlot = 0;
}  // namespace instance

// 16-byte entries: the actor value, then the amount.
namespace actor_value_modifier {
inline constexpr std::size_t kEntrySize = 16;
using ActorValue = game::Field<void*, 0>;
using Amount = game::Field<std::uint32_t, 8>;
}  // namespace actor_value_modifier

namespace effect {
using Magnitude = game::Field<float, 0x00>;
using Setting = game::Field<void*, 0x10>;
using Conditions = game::Member<0x20>;
}  // namespace effect

namespace effect_setting {
using Flags = game::Field<std::uint32_t, 0x70>;
using Archetype = game::Field<std::uint32_t, 0xD0>;
using PrimaryActorValue = game::Field<void*, 0xD8>;
using Conditions = game::Member<0x1A8>;
inline constexpr std::uint32_t kNoDurationScalingFlag = 0x02;
inline constexpr std::uint32_t kHiddenFlag = 0x8000;
inline constexpr std::uint32_t kPercentArchetype = 31;
}  // namespace effect_setting

namespace actor_value_collection {
// The actor value whose effects read as percentages.
using PercentValue = game::Field<void*, 0xD0>;
}  // namespace actor_value_collection

namespace modification {
using Description = game::Member<0x30>;
}

namespace player {
// Only tested for non-zero: while it is set, junk ammunition shows "-" for
// its count.
using AmmoRowField = game::Field<std::uint64_t, 0xD80>;
}  // namespace player

}  // namespace lw::itemcard

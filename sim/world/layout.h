#pragma once
// Where the game keeps what the item cards read: byte offsets into the game's
// forms, references, extra data and magic records, and virtual slots. The
// world writes its objects at these offsets and nowhere else that the plugin
// could mistake for them.
#include <cstddef>
#include <cstdint>

namespace sim::layout {

// Any form.
constexpr std::size_t kFormId = 0x14;    // u32
constexpr std::size_t kFormType = 0x1A;  // u8
constexpr std::size_t kFormDefaultInstanceSlot = 87;

// Form type codes.
constexpr std::uint8_t kTypeKeyword = 4;
constexpr std::uint8_t kTypeActorValue = 5;
constexpr std::uint8_t kTypeEnchantment = 21;
constexpr std::uint8_t kTypeArmor = 29;
constexpr std::uint8_t kTypeBook = 30;
constexpr std::uint8_t kTypeMisc = 35;
constexpr std::uint8_t kTypeWeapon = 43;
constexpr std::uint8_t kTypeAmmo = 44;
constexpr std::uint8_t kTypeKey = 47;
constexpr std::uint8_t kTypeAid = 48;
constexpr std::uint8_t kTypeNote = 50;
constexpr std::uint8_t kTypeComponent = 54;
constexpr std::uint8_t kTypeObjectMod = 99;

// Kind-specific fields.
constexpr std::size_t kBookValue = 0xD0;        // i32
constexpr std::size_t kBookFlags = 0x170;       // u8
constexpr std::size_t kNoteValue = 0x80;        // i32
constexpr std::size_t kMiscValue = 0xD0;        // i32
constexpr std::size_t kMiscComponents = 0x158;  // pointer to a list
constexpr std::size_t kAmmoValue = 0xE8;        // i32
constexpr std::size_t kAmmoKeywords = 0x138;    // keyword list component
constexpr std::size_t kAmmoShortName = 0x178;   // name field, passed by address
constexpr std::size_t kAidKeywords = 0x80;      // keyword list component
constexpr std::size_t kAidEffects = 0x98;       // effect pointers
constexpr std::size_t kAidEffectCount = 0xA8;   // u32
constexpr std::size_t kAidDescription = 0x190;  // description component
constexpr std::size_t kAidValue = 0x1A8;        // i32

// What the quick use reads of books and holotapes.
constexpr std::size_t kBookDescription = 0xE8;    // description component
constexpr std::size_t kNoteHolotapeKind = 0x100;  // u8, for type 50 (a holotape)

constexpr std::size_t kArmorEnchantment = 0x90;
constexpr std::size_t kArmorKeywords = 0x210;  // keyword list component
constexpr std::size_t kWeaponAmmo = 0x200;
constexpr std::size_t kWeaponType = 0x2CF;        // u8
constexpr std::size_t kComponentFullName = 0x68;  // full-name component
constexpr std::size_t kModDescription = 0x30;     // description component
constexpr std::size_t kEnchantmentEffects = 0x98;
constexpr std::size_t kEnchantmentEffectCount = 0xA8;
constexpr std::size_t kFormBlockSize = 0x300;

// Components inside forms, called through their own tables.
constexpr std::size_t kKeywordListHasKeywordSlot = 1;  // (keyword, null) -> bool
constexpr std::size_t kFullNameDisplayNameSlot = 8;    // () -> text

// Lists of the game: {entries pointer @0, u32 count @0x10}.
constexpr std::size_t kListEntries = 0x00;
constexpr std::size_t kListCount = 0x10;
constexpr std::size_t kListSize = 0x18;
constexpr std::size_t kComponentEntrySize = 16;  // component form @0, u32 quantity @8
constexpr std::size_t kModifierEntrySize = 16;   // ActorValueInfo @0, u32 amount @8

// Effects and their settings.
constexpr std::size_t kEffectMagnitude = 0x00;  // float
constexpr std::size_t kEffectSetting = 0x10;
constexpr std::size_t kEffectConditions = 0x20;  // passed by address
constexpr std::size_t kEffectBlockSize = 0x30;
constexpr std::size_t kSettingFlags = 0x70;      // u32
constexpr std::size_t kSettingArchetype = 0xD0;  // u32
constexpr std::size_t kSettingActorValue = 0xD8;
constexpr std::size_t kSettingConditions = 0x1A8;  // passed by address
constexpr std::size_t kSettingBlockSize = 0x1B8;

// Instance data (TBO_InstanceData and its kinds).
constexpr std::size_t kInstanceRefCount = 0x08;   // u32, atomic
constexpr std::size_t kInstanceModifiers = 0x38;  // pointer to a list
constexpr std::size_t kInstanceAmmo = 0x68;
constexpr std::size_t kInstanceBlockSize = 0x80;
constexpr std::size_t kInstanceDestructorSlot = 0;
constexpr std::size_t kInstanceEnchantmentsSlot = 7;

// Extra data.
constexpr std::uint8_t kExtraCount = 36;
constexpr std::uint8_t kExtraQuest = 136;
constexpr std::size_t kExtraCountValue = 0x18;  // i16
constexpr std::size_t kExtraBlockSize = 0x20;
constexpr std::size_t kExtraListBlockSize = 0x20;

// References.
constexpr std::size_t kRefCountedPart = 0x20;  // its table's slot 1 destroys the reference
constexpr std::size_t kRefCount = 0x28;        // u32; the low 10 bits count
constexpr std::size_t kRefBaseForm = 0xE0;
constexpr std::size_t kRefExtraList = 0x100;
constexpr std::size_t kRefBlockSize = 0x110;
constexpr std::size_t kRefDestroySlot = 1;
constexpr std::uint32_t kRefCountMask = 0x3FF;

// The player, the actor value collection.
constexpr std::size_t kPlayerField0xD80 = 0xD80;  // u64
constexpr std::size_t kPlayerBlockSize = 0xE00;
constexpr std::size_t kCollectionSpecialValue = 0xD0;
constexpr std::size_t kCollectionBlockSize = 0xE0;

// Records the item cards build on their stack and hand to the game.
constexpr std::size_t kStackRecordSize = 32;
constexpr std::size_t kStackRecordList = 24;
constexpr std::size_t kCollectorSize = 32;
constexpr std::size_t kCollectorEntries = 8;
constexpr std::size_t kCollectorCount = 24;     // u32
constexpr std::size_t kCollectorEntrySize = 8;  // u32 type, float value

// HeapTextBuffer: text pointer, then a u32 the plugin clears.
constexpr std::size_t kTextBufferPointer = 0;
constexpr std::size_t kTextBufferWord = 8;

}  // namespace sim::layout

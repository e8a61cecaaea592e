/*
 * Finds the functions and globals listed in a fixed table of byte signatures and stores each
 * address in the slot its row points to. One loop walks the rows in order, which matters because
 * five virtual-method rows read their address from a table found by the row just before them. The
 * walk runs inside a cache session, either the caller's or one opened for the call. Unless the
 * scan method is plain or the caller has its own hook, the first row that has to scan sets off one
 * shared pass over the rest, and the loop then picks up those matches through a memo.
 */
#include "address/entry_table.h"

#include <array>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "address/cache_session.h"
#include "address/entry_points.h"
#include "address/resolve_context.h"
#include "address/scan_batch.h"

namespace lw::address {
namespace {

// The three numbers give where the instruction starts relative to the match, where its 32-bit
// displacement sits, and how long it is. x86-64 counts a displacement from the end of the
// instruction, so both are needed: 1 and 5 for an E8 call, 3 and 7 for a RIP-relative load, 4 and
// 8 for the float load in row 103. Row 8 starts at 25 although its signature is 21 bytes long, so
// its call lies four bytes past the matched text. kFunction rows hold three zeros, with no
// displacement to follow. Row 19 must stay ahead of rows 20 to 24.
constexpr std::array<EntryRow, kEntryCount> kRows = {{
    {"BSFixedString::ctor", "E8 ? ? ? ? 49 8B CF 48 8B D0 E8 ? ? ? ? 48 8D 8D ? ? ? ? 8B D8", 0, 1,
     5, EntryKind::kCallTarget, 0, &ep::BSFixedString::ctor},  // 1
    {"BSFixedString::Set", "E8 ? ? ? ? 48 8D 4C 24 ? E8 ? ? ? ? 83 FB 02", 0, 1, 5,
     EntryKind::kCallTarget, 0, &ep::BSFixedString::Set},  // 2
    {"BSFixedString::Release", "E8 ? ? ? ? 48 8B 0E E8 ? ? ? ? 48 C7 06 ? ? ? ?", 0, 1, 5,
     EntryKind::kCallTarget, 0, &ep::BSFixedString::Release},  // 3
    {"BSFixedString::ctor_w", "E8 ? ? ? ? 48 8B 7D F0 48 8D 15 ? ? ? ?", 0, 1, 5,
     EntryKind::kCallTarget, 0, &ep::BSFixedString::ctor_w},  // 4
    {"BSFixedString::Set_w", "44 88 44 24 ? 48 89 4C 24 ? 53 55 56", 0, 0, 0, EntryKind::kFunction,
     0, &ep::BSFixedString::Set_w},  // 5
    {"Heap::Allocate", "E8 ? ? ? ? 48 85 C0 74 08 48 8B C8 E8 ? ? ? ? 49 8B 0E", 0, 1, 5,
     EntryKind::kCallTarget, 0, &ep::Heap::Allocate},  // 6
    {"Heap::Free", "E8 ? ? ? ? EB 1E 41 8D 46 FF 48 8B D3 83 E0 01", 0, 1, 5,
     EntryKind::kCallTarget, 0, &ep::Heap::Free},  // 7
    {"GFxValue::ObjectInterface::SetMember",
     "25 ? ? ? ? 4C 8D 4D F0 4C 8D 05 ? ? ? ? 3C 0A 0F 94 C0", 25, 1, 5, EntryKind::kCallTarget, 0,
     &ep::GFxValue::ObjectInterface::SetMember},  // 8
    {"GFxValue::ObjectInterface::HasMember", "E8 ? ? ? ? 84 C0 74 0D 41 8B 47 08", 0, 1, 5,
     EntryKind::kCallTarget, 0, &ep::GFxValue::ObjectInterface::HasMember},  // 9
    {"GFxValue::ObjectInterface::GetMember", "E8 ? ? ? ? 8B 4D 90 81 E1 ? ? ? ?", 0, 1, 5,
     EntryKind::kCallTarget, 0, &ep::GFxValue::ObjectInterface::GetMember},  // 10
    {"GFxValue::ObjectInterface::Invoke", "E8 ? ? ? ? 49 8B CC E8 ? ? ? ? 49 8B 54 24 ?", 0, 1, 5,
     EntryKind::kCallTarget, 0, &ep::GFxValue::ObjectInterface::Invoke},  // 11
    {"GFxValue::ObjectInterface::PushBack", "40 53 48 83 EC 40 48 8B 41 08 4D 8B C8", 0, 0, 0,
     EntryKind::kFunction, 0, &ep::GFxValue::ObjectInterface::PushBack},  // 12
    {"GFxValue::ObjectInterface::AddManaged_Internal", "8B 42 08 25 ? ? ? ? 83 F8 06 74 2E", 0, 0,
     0, EntryKind::kFunction, 0, &ep::GFxValue::ObjectInterface::AddManaged_Internal},  // 13
    {"GFxValue::ObjectInterface::ReleaseManaged_Internal",
     "E8 ? ? ? ? 48 8D 15 ? ? ? ? 45 33 C0 49 8B CE 41 C6 86 ? ? ? ? ?", 0, 1, 5,
     EntryKind::kCallTarget, 0, &ep::GFxValue::ObjectInterface::ReleaseManaged_Internal},  // 14
    {"SettingCollectionMap::CollectionMap::GetSetting",
     "E8 ? ? ? ? 48 8D 4C 24 ? E8 ? ? ? ? 48 8B 54 24 ? 48 85 D2 74 0C", 0, 1, 5,
     EntryKind::kCallTarget, 0, &ep::SettingCollectionMap::CollectionMap::GetSetting},  // 15
    {"BSResourceNiBinaryStream::Construct", "E8 ? ? ? ? 48 8B D8 EB 02 33 DB 83 7B 28 01", 0, 1, 5,
     EntryKind::kCallTarget, 0, &ep::BSResourceNiBinaryStream::Construct},  // 16
    {"BSResourceNiBinaryStream::ReadLine", "E8 ? ? ? ? 48 8D 4C 24 ? FF 15 ? ? ? ? 48 8D 54 24 ?",
     0, 1, 5, EntryKind::kCallTarget, 0, &ep::BSResourceNiBinaryStream::ReadLine},  // 17
    {"BSResourceNiBinaryStream::Destroy", "E8 ? ? ? ? 48 8B 8D ? ? ? ? 48 85 C9 74 2B", 0, 1, 5,
     EntryKind::kCallTarget, 0, &ep::BSResourceNiBinaryStream::Destroy},  // 18
    {nullptr, "48 8D 05 ? ? ? ? 48 8D 4B 30 48 89 03 48 8D 05 ? ? ? ? 48 89 01", 0, 3, 7,
     EntryKind::kVirtualTable, 0, nullptr},  // 19
    {"BSResourceNiBinaryStream::IsValid", nullptr, 0, 0, 0, EntryKind::kVirtualMethod, 1,
     &ep::BSResourceNiBinaryStream::IsValid},  // 20
    {"BSResourceNiBinaryStream::Seek", nullptr, 0, 0, 0, EntryKind::kVirtualMethod, 2,
     &ep::BSResourceNiBinaryStream::Seek},  // 21
    {"BSResourceNiBinaryStream::Unk_04", nullptr, 0, 0, 0, EntryKind::kVirtualMethod, 4,
     &ep::BSResourceNiBinaryStream::Unk_04},  // 22
    {"BSResourceNiBinaryStream::Read", nullptr, 0, 0, 0, EntryKind::kVirtualMethod, 5,
     &ep::BSResourceNiBinaryStream::Read},  // 23
    {"BSResourceNiBinaryStream::Write", nullptr, 0, 0, 0, EntryKind::kVirtualMethod, 6,
     &ep::BSResourceNiBinaryStream::Write},  // 24
    {"UI::IsMenuOpen", "E8 ? ? ? ? 84 C0 0F 85 ? ? ? ? 48 8B 3D ? ? ? ?", 0, 1, 5,
     EntryKind::kCallTarget, 0, &ep::UI::IsMenuOpen},  // 25
    {"SimpleLock::LockThis", "E8 ? ? ? ? 41 8B 16 48 8D 4C 24 ? 45 33 C0 33 F6", 0, 1, 5,
     EntryKind::kCallTarget, 0, &ep::SimpleLock::LockThis},  // 26
    {"SimpleLock::ReleaseThis", "E8 ? ? ? ? 8B 45 70 48 8D 8D ? ? ? ?", 0, 1, 5,
     EntryKind::kCallTarget, 0, &ep::SimpleLock::ReleaseThis},  // 27
    {"ExtraDataList::GetExtraData", "E8 ? ? ? ? 48 8B D8 48 85 C0 75 42 8D 48 28", 0, 1, 5,
     EntryKind::kCallTarget, 0, &ep::ExtraDataList::GetExtraData},  // 28
    {"ExtraDataList::GetExtraInstanceData", "E8 ? ? ? ? 48 8B D8 48 89 44 24 ? 48 85 C0 75 3D", 0,
     1, 5, EntryKind::kCallTarget, 0, &ep::ExtraDataList::GetExtraInstanceData},  // 29
    {"ExtraDataList::GetCurrentHealth",
     "48 89 5C 24 ? 57 48 83 EC 20 48 8B DA 48 8B F9 E8 ? ? ? ? 48 8B D0 48 8B CB", 0, 0, 0,
     EntryKind::kFunction, 0, &ep::ExtraDataList::GetCurrentHealth},  // 30
    {"ExtraDataList::GetCharge", "48 83 EC 28 B2 25 E8 ? ? ? ? 48 85 C0", 0, 0, 0,
     EntryKind::kFunction, 0, &ep::ExtraDataList::GetCharge},  // 31
    {"ExtraDataList::GetEffectiveMod", "48 83 EC 48 B2 35", 0, 0, 0, EntryKind::kFunction, 0,
     &ep::ExtraDataList::GetEffectiveMod},  // 32
    {"ExtraDataList::GetExtraEnchantmentItem",
     "48 83 EC 28 B2 9B E8 ? ? ? ? 48 85 C0 74 09 48 8B 40 20", 0, 0, 0, EntryKind::kFunction, 0,
     &ep::ExtraDataList::GetExtraEnchantmentItem},  // 33
    {"PlayerCharacter::IsOverEncumbered", "40 53 48 83 EC 20 48 3B 0D ? ? ? ? 48 8B D9 75 4B", 0, 0,
     0, EntryKind::kFunction, 0, &ep::PlayerCharacter::IsOverEncumbered},  // 34
    {"PlayerCharacter::GetCarryWeight", "E8 ? ? ? ? 48 8B 45 7F F3 0F 11 05 ? ? ? ?", 0, 1, 5,
     EntryKind::kCallTarget, 0, &ep::PlayerCharacter::GetCarryWeight},  // 35
    {"PlayerCharacter::GetInventoryWeight", "E8 ? ? ? ? F3 0F 58 F0 40 84 F6", 0, 1, 5,
     EntryKind::kCallTarget, 0, &ep::PlayerCharacter::GetInventoryWeight},  // 36
    {"PlayerCharacter::PlayHolotape", "E8 ? ? ? ? EB 3C 48 8B 0D ? ? ? ? E8 ? ? ? ?", 0, 1, 5,
     EntryKind::kCallTarget, 0, &ep::PlayerCharacter::PlayHolotape},  // 37
    {"PlayerCharacter::ClearHolotapeState", "48 83 EC 38 84 D2 74 6C", 0, 0, 0,
     EntryKind::kFunction, 0, &ep::PlayerCharacter::ClearHolotapeState},  // 38
    {"PlayerCharacter::StopPlayHolotape",
     "48 89 5C 24 ? 57 48 83 EC 20 48 8B DA 48 8B F9 48 85 D2 75 0C", 0, 0, 0, EntryKind::kFunction,
     0, &ep::PlayerCharacter::StopPlayHolotape},  // 39
    {"PlayerCharacter::IsInPowerArmorMode",
     "E8 ? ? ? ? 84 C0 74 10 48 8B CF E8 ? ? ? ? 84 C0 75 04 B1 01", 0, 1, 5,
     EntryKind::kCallTarget, 0, &ep::PlayerCharacter::IsInPowerArmorMode},  // 40
    {"MagicItem::EffectItem::CalcDescription",
     "4C 8B DC 49 89 5B 08 49 89 6B 10 49 89 73 18 57 48 83 EC 50 44 8B 15 ? ? ? ?", 0, 0, 0,
     EntryKind::kFunction, 0, &ep::MagicItem::EffectItem::CalcDescription},  // 41
    {"MagicItem::EffectItem::GetMagnitude", "48 8B 41 10 8B 50 70 C1 EA 0A F6 C2 01 74 04", 0, 0, 0,
     EntryKind::kFunction, 0, &ep::MagicItem::EffectItem::GetMagnitude},  // 42
    {"MagicItem::EffectItem::GetDuration", "48 8B 41 10 8B 50 70 C1 EA 09", 0, 0, 0,
     EntryKind::kFunction, 0, &ep::MagicItem::EffectItem::GetDuration},  // 43
    {"Actor::GetItemCount", "40 53 48 83 EC 20 48 8B DA 48 85 D2 74 44", 0, 0, 0,
     EntryKind::kFunction, 0, &ep::Actor::GetItemCount},  // 44
    {"Actor::HasPerk", "48 83 EC 28 48 8B 81 ? ? ? ? 48 85 C0 74 16 4C 8B C2", 0, 0, 0,
     EntryKind::kFunction, 0, &ep::Actor::HasPerk},  // 45
    {"Actor::GetLevel", "E8 ? ? ? ? F3 0F 2C 15 ? ? ? ? 0F B7 C0", 0, 1, 5, EntryKind::kCallTarget,
     0, &ep::Actor::GetLevel},  // 46
    {"TESForm::GetWeight", "40 53 48 83 EC 30 0F 29 74 24 ? 48 8B D9 48 85 D2 74 1B", 0, 0, 0,
     EntryKind::kFunction, 0, &ep::TESForm::GetWeight},  // 47
    {"TESForm::GetValue", "E8 ? ? ? ? 40 84 ED 74 04", 0, 1, 5, EntryKind::kCallTarget, 0,
     &ep::TESForm::GetValue},  // 48
    {"PipboyManager::PlayHolotape",
     "48 89 5C 24 ? 48 89 74 24 ? 57 48 83 EC 20 8B 05 ? ? ? ? 41 0F B6 F0", 0, 0, 0,
     EntryKind::kFunction, 0, &ep::PipboyManager::PlayHolotape},  // 49
    {"ViewCasterUpdateEventSource::GetCrosshairRefHandle", "E8 ? ? ? ? 8B 0D ? ? ? ? 39 08 75 27",
     0, 1, 5, EntryKind::kCallTarget, 0,
     &ep::ViewCasterUpdateEventSource::GetCrosshairRefHandle},  // 50
    {"HUDRollover::UpdateElements",
     "48 89 5C 24 ? 48 89 6C 24 ? 48 89 74 24 ? 57 48 81 EC ? ? ? ? 48 8B EA 48 8B F1", 0, 0, 0,
     EntryKind::kFunction, 0, &ep::HUDRollover::UpdateElements},  // 51
    {"HUDRollover::ClearElements", "40 53 48 81 EC ? ? ? ? 48 8B D9 48 8D 91 ? ? ? ?", 0, 0, 0,
     EntryKind::kFunction, 0, &ep::HUDRollover::ClearElements},  // 52
    {"HUDQuickContainerDataModel::PickUpItem",
     "48 89 5C 24 ? 48 89 74 24 ? 57 48 83 EC 50 48 8B F9 48 8D 54 24 ?", 0, 0, 0,
     EntryKind::kFunction, 0, &ep::HUDQuickContainerDataModel::PickUpItem},  // 53
    {"HUDQuickContainerDataModel::IsDisabled", "E8 ? ? ? ? 84 C0 0F 85 ? ? ? ? 8B 07 48 8D 54 24 ?",
     0, 1, 5, EntryKind::kCallTarget, 0, &ep::HUDQuickContainerDataModel::IsDisabled},  // 54
    {"ItemMenuDataManager::GetSelectedForm",
     "E8 ? ? ? ? 48 8B F8 48 85 C0 0F 84 ? ? ? ? 80 78 1A 32", 0, 1, 5, EntryKind::kCallTarget, 0,
     &ep::ItemMenuDataManager::GetSelectedForm},  // 55
    {"ItemMenuDataManager::GetSelectedItem", "E8 ? ? ? ? 48 8B D8 48 85 C0 74 45 48 8B 08", 0, 1, 5,
     EntryKind::kCallTarget, 0, &ep::ItemMenuDataManager::GetSelectedItem},  // 56
    {"FavoritesManager::IsTagged", "E8 ? ? ? ? 48 8B 55 D0 48 8B 4D C0 88 45 F0", 0, 1, 5,
     EntryKind::kCallTarget, 0, &ep::FavoritesManager::IsTagged},  // 57
    {"TESDescription::Get", "E8 ? ? ? ? 48 8B 93 ? ? ? ? C6 44 24 ? ?", 0, 1, 5,
     EntryKind::kCallTarget, 0, &ep::TESDescription::Get},  // 58
    {"TESObjectWEAP::GetShootSpeed", "E8 ? ? ? ? 0F 28 F8 48 85 FF 74 19", 0, 1, 5,
     EntryKind::kCallTarget, 0, &ep::TESObjectWEAP::GetShootSpeed},  // 59
    {"TESObjectWEAP::GetAttackSpeed", "E8 ? ? ? ? 8B D8 48 85 FF 74 15", 0, 1, 5,
     EntryKind::kCallTarget, 0, &ep::TESObjectWEAP::GetAttackSpeed},  // 60
    {"TESObjectARMO::GetFullHealth", "48 89 5C 24 ? 57 48 83 EC 30 48 8B F9 48 85 D2 74 1A", 0, 0,
     0, EntryKind::kFunction, 0, &ep::TESObjectARMO::GetFullHealth},  // 61
    {"TESAmmo::IsJunk", "48 85 C9 74 15 48 3B 0D ? ? ? ?", 0, 0, 0, EntryKind::kFunction, 0,
     &ep::TESAmmo::IsJunk},  // 62
    {"ActorValueInfo::GetDisplayName", "E8 ? ? ? ? 4C 8B F0 48 85 C0 0F 84 ? ? ? ? 66 39 7E 18", 0,
     1, 5, EntryKind::kCallTarget, 0, &ep::ActorValueInfo::GetDisplayName},  // 63
    {"InputLayerManager::IsFirstControlEnabled",
     "E8 ? ? ? ? 84 C0 0F 85 ? ? ? ? 48 89 B4 24 ? ? ? ? 48 8B CB", 0, 1, 5, EntryKind::kCallTarget,
     0, &ep::InputLayerManager::IsFirstControlEnabled},  // 64
    {"CalculateCRC32_64", "48 89 5C 24 ? 48 89 7C 24 ? 41 8B C0", 0, 0, 0, EntryKind::kFunction, 0,
     &ep::CalculateCRC32_64},  // 65
    {"CalculateCRC32_32", "48 89 5C 24 ? 44 8B CA 41 8B C0", 0, 0, 0, EntryKind::kFunction, 0,
     &ep::CalculateCRC32_32},  // 66
    {"LookupREFRByHandle", "E8 ? ? ? ? 48 8B 5D 67 48 85 DB 0F 84 ? ? ? ?", 0, 1, 5,
     EntryKind::kCallTarget, 0, &ep::LookupREFRByHandle},  // 67
    {"EvaluationConditions", "4C 8B DC 48 81 EC ? ? ? ? 49 89 53 88", 0, 0, 0, EntryKind::kFunction,
     0, &ep::EvaluationConditions},  // 68
    {"CalcMagicEffect", "48 85 C9 0F 84 ? ? ? ? 48 89 5C 24 ? 55 56", 0, 0, 0, EntryKind::kFunction,
     0, &ep::CalcMagicEffect},  // 69
    {"GetRestoredHPPercent", "48 8B C4 53 48 83 EC 40 0F 29 70 E8", 0, 0, 0, EntryKind::kFunction,
     0, &ep::GetRestoredHPPercent},  // 70
    {"GetModifiedValueName",
     "48 89 6C 24 ? 48 89 74 24 ? 57 48 83 EC 20 48 8B F2 48 8B E9 48 8D 15 ? ? ? ?", 0, 0, 0,
     EntryKind::kFunction, 0, &ep::GetModifiedValueName},  // 71
    {"GetActorValueCollector",
     "E8 ? ? ? ? 4C 8B 46 58 48 8D 4E 58 48 8B 90 ? ? ? ? 41 FF 50 08 0F 57 C9", 0, 1, 5,
     EntryKind::kCallTarget, 0, &ep::GetActorValueCollector},  // 72
    {"GetChargeKW", "E8 ? ? ? ? 33 FF 45 33 C9 45 33 C0", 0, 1, 5, EntryKind::kCallTarget, 0,
     &ep::GetChargeKW},  // 73
    {"GeHealthtKW", "E8 ? ? ? ? 4C 8B C3 48 8B D0 48 8B CF FF 56 08 48 8B 74 24 ?", 0, 1, 5,
     EntryKind::kCallTarget, 0, &ep::GeHealthtKW},  // 74
    {"ReleaseSimpleColllector", "40 53 48 83 EC 20 48 8B 51 08 48 8B D9 48 85 D2 74 1A", 0, 0, 0,
     EntryKind::kFunction, 0, &ep::ReleaseSimpleColllector},  // 75
    {"CollectDamageInfo", "48 8B C4 48 89 50 10 55 56 41 54", 0, 0, 0, EntryKind::kFunction, 0,
     &ep::CollectDamageInfo},  // 76
    {"CollectResistInfo", "48 8B C4 F3 0F 11 58 ? 48 89 48 08 55 41 54", 0, 0, 0,
     EntryKind::kFunction, 0, &ep::CollectResistInfo},  // 77
    {"GetWeaponRange", "40 53 48 83 EC 20 48 83 39 00 0F 57 C9", 0, 0, 0, EntryKind::kFunction, 0,
     &ep::GetWeaponRange},  // 78
    {"GetWeaponAccuracy", "40 53 48 83 EC 30 0F 29 74 24 ? 48 8B D9 E8 ? ? ? ? 48 8B 4B 08", 0, 0,
     0, EntryKind::kFunction, 0, &ep::GetWeaponAccuracy},  // 79
    {"GetWeaponSpeedDesc",
     "E8 ? ? ? ? 48 8D 8D ? ? ? ? 48 8B D0 E8 ? ? ? ? 48 8D 15 ? ? ? ? 4D 8B CC", 0, 1, 5,
     EntryKind::kCallTarget, 0, &ep::GetWeaponSpeedDesc},  // 80
    {"GetStringFromHash", "E8 ? ? ? ? 48 8B 0D ? ? ? ? 48 8B FB", 0, 1, 5, EntryKind::kCallTarget,
     0, &ep::GetStringFromHash},                                                        // 81
    {"IncTLSRef", "4C 8B C9 88 11", 0, 0, 0, EntryKind::kFunction, 0, &ep::IncTLSRef},  // 82
    {"DecTLSRef", "80 79 01 00 44 8B 05 ? ? ? ?", 0, 0, 0, EntryKind::kFunction, 0,
     &ep::DecTLSRef},  // 83
    {"PlayHolotape", "40 53 48 83 EC 20 48 8B D9 48 8B 0D ? ? ? ? 48 8B 81 ? ? ? ?", 0, 0, 0,
     EntryKind::kFunction, 0, &ep::PlayHolotape},  // 84
    {"ReadBook", "40 53 55 56 57 41 54 41 55 41 56 41 57 48 83 EC 48 44 8B 15 ? ? ? ?", 0, 0, 0,
     EntryKind::kFunction, 0, &ep::ReadBook},  // 85
    {"CalcInstanceData", "48 89 5C 24 ? 48 89 74 24 ? 57 48 83 EC 20 48 89 11 49 8B F8", 0, 0, 0,
     EntryKind::kFunction, 0, &ep::CalcInstanceData},  // 86
    {"g_scaleformHeap", "48 8B 0D ? ? ? ? 48 8B 01 FF 50 60 48 83 EF 28 48 FF CE 75 BA 48 8B 55 58",
     0, 3, 7, EntryKind::kGlobalPointer, 0, &ep::g_scaleformHeap},  // 87
    {"g_scaleformManager", "48 8B 0D ? ? ? ? 48 8B 49 18 E8 ? ? ? ? 48 8B 44 24 ?", 0, 3, 7,
     EntryKind::kGlobalPointer, 0, &ep::g_scaleformManager},  // 88
    {"g_mainHeap", "48 8D 0D ? ? ? ? E8 ? ? ? ? 48 8B 55 AF", 0, 3, 7, EntryKind::kGlobalObject, 0,
     &ep::g_mainHeap},  // 89
    {"g_player", "48 8B 05 ? ? ? ? 48 85 C0 74 0C F0 FF 40 28", 0, 3, 7, EntryKind::kGlobalPointer,
     0, &ep::g_player},  // 90
    {"g_iniSettings", "48 8B 0D ? ? ? ? 48 8D 54 24 ? E8 ? ? ? ? 48 8B D8 48 85 C0 75 19", 0, 3, 7,
     EntryKind::kGlobalPointer, 0, &ep::g_iniSettings},  // 91
    {"g_iniPrefSettings", "48 8B 3D ? ? ? ? 41 8B CE 4A 8B 34 C0", 0, 3, 7,
     EntryKind::kGlobalPointer, 0, &ep::g_iniPrefSettings},  // 92
    {"g_favoritesManager", "48 8B 0D ? ? ? ? 4C 8D 43 38", 0, 3, 7, EntryKind::kGlobalPointer, 0,
     &ep::g_favoritesManager},  // 93
    {"g_inputLayerMgr", "48 8B 0D ? ? ? ? 4C 8D 47 18", 0, 3, 7, EntryKind::kGlobalPointer, 0,
     &ep::g_inputLayerMgr},  // 94
    {"g_viewCasterUpdateEventSource", "48 8B 0D ? ? ? ? 48 8D 55 A8 E8 ? ? ? ? 48 8D 54 24 ?", 0, 3,
     7, EntryKind::kGlobalPointer, 0, &ep::g_viewCasterUpdateEventSource},  // 95
    {"g_ui", "48 8B 3D ? ? ? ? E8 ? ? ? ? 48 8B CF 48 8B D0 E8 ? ? ? ? 84 C0 0F 85 ? ? ? ?", 0, 3,
     7, EntryKind::kGlobalPointer, 0, &ep::g_ui},  // 96
    {"g_itemMenuDataMgr", "48 8B 0D ? ? ? ? 48 8D 54 24 ? 44 8B C5 89 44 24 58", 0, 3, 7,
     EntryKind::kGlobalPointer, 0, &ep::g_itemMenuDataMgr},  // 97
    {"g_pipboyManager", "48 8B 05 ? ? ? ? 49 8B D9 F3 0F 10 80 ? ? ? ?", 0, 3, 7,
     EntryKind::kGlobalPointer, 0, &ep::g_pipboyManager},  // 98
    {"g_HUDDataModel", "48 8B 3D ? ? ? ? 0F 57 C0 66 0F 7F 45 ? 48 8D 45 A8", 0, 3, 7,
     EntryKind::kGlobalPointer, 0, &ep::g_HUDDataModel},  // 99
    {"globalMenuStackLock", "48 8D 0D ? ? ? ? 4C 89 74 24 ? 41 8B FC", 0, 3, 7,
     EntryKind::kGlobalObject, 0, &ep::globalMenuStackLock},  // 100
    {"globalMenuTableLock", "48 8D 0D ? ? ? ? E8 ? ? ? ? 48 8B 96 ? ? ? ? 4C 8B 7C 24 ?", 0, 3, 7,
     EntryKind::kGlobalObject, 0, &ep::globalMenuTableLock},  // 101
    {"pSyringerAmmoKW", "48 8B 15 ? ? ? ? 49 8D 8D ? ? ? ? 4C 89 6C 24 ?", 0, 3, 7,
     EntryKind::kGlobalPointer, 0, &ep::pSyringerAmmoKW},  // 102
    {"fNewBatteryCapacity", "F3 0F 10 35 ? ? ? ? E8 ? ? ? ? 4C 8B 4E 58", 0, 4, 8,
     EntryKind::kFloat, 0, &ep::fNewBatteryCapacity},  // 103
}};

// Counts at compile time the rows that have a signature. The five virtual methods, rows 20 to 24,
// have none, so the result is 103 - 5 = 98. Row 19 is counted although it has neither a name nor a
// slot.
constexpr std::size_t CountPatterns() {
  std::size_t n = 0;
  for (const EntryRow& row : kRows) n += row.pattern != nullptr;
  return n;
}
// Stops the build when rows with signatures are added or dropped and this number is not changed
// with them. One more such row makes it 99, while another virtual-method row leaves it at 98. An
// edit to the bytes inside a signature goes unnoticed.
static_assert(CountPatterns() == 98);

// Reads one eight-byte pointer from a table in the loaded image. With the table at 0x1000, index 4
// is read at 0x1000 + 8 * 4 = 0x1020. The caller has to rule out a zero table first, and the index
// must lie within the table, because the address is used as computed.
std::uintptr_t TableEntry(std::uintptr_t table, std::int32_t index) {
  std::uintptr_t value;
  // The index is widened before it is multiplied, so the product is formed at pointer width.
  // Copying the bytes avoids treating memory of the image as an object of a type declared here.
  std::memcpy(&value, reinterpret_cast<const void*>(table + 8 * static_cast<std::uintptr_t>(index)),
              sizeof value);
  return value;
}

}  // namespace

// The span refers to the static rows themselves, so it stays valid for the life of the program and
// nothing is copied. Index 0 is the row marked 1. The rows are constant, but the slots they point
// to are not.
std::span<const EntryRow, kEntryCount> EntryTable() { return kRows; }

namespace {

// From the first row that must scan: search every row from it on that must
// scan too, and every later signature that must, in one pass, so that each
// then finds its match in the memo. What each resolves to, and the order of
// resolution, stay as they are.
void SearchAhead(const ResolverContext& context, std::size_t first,
                 std::span<const LaterSignature> later) {
  // The memo links this pass to the row loop: the patterns are built on it here, and the loop's
  // own lookups consult it afterwards. Both therefore have to reach the same memo, which is why
  // the context used here differs from the loop's in nothing but the hook.
  SignatureMatchMemo& memo = MemoFor(context);
  // Owns the patterns for the length of this call. They are gone on return, so what the loop can
  // use later is what the scan left in the memo.
  std::vector<std::unique_ptr<SignaturePattern>> records;
  // strlen needs a real string. Rows 20 to 24 have a null pattern, so NeedsScan has to answer
  // false for them before this is reached.
  auto add = [&](const char* pattern) {
    records.push_back(std::make_unique<SignaturePattern>(pattern, std::strlen(pattern), memo));
  };
  // Begins at the row whose scan fired the hook, since the rows before it are already resolved. If
  // row 30 is the first to scan, index starts at 29 and rows 1 to 29 are left out.
  for (std::size_t index = first; index < kRows.size(); ++index) {
    const EntryRow& row = kRows[index];
    // These are the same values the loop hands to ResolveAddressIn for a row with a signature, so
    // the question asked here is about the very lookup that will follow. A row that can do without
    // a scan adds no pattern to the batch.
    if (NeedsScan(context, row.name, row.pattern, row.offset, row.displacementOffset,
                  row.instructionLength))
      add(row.pattern);
  }
  // The caller's signatures carry no name, hence the nullptr. They are matched along with the rows
  // but not resolved here.
  for (const LaterSignature& s : later)
    if (NeedsScan(context, nullptr, s.pattern, s.offset, s.displacementOffset, s.instructionLength))
      add(s.pattern);
  // Borrowed pointers, gathered once the records are complete; ownership stays with the vector
  // above. They follow row order, then the order of the later signatures.
  std::vector<SignaturePattern*> pointers;
  for (auto& record : records) pointers.push_back(record.get());
  // One call covers the whole batch. With 40 rows and 10 later signatures outstanding it takes 50
  // patterns over the region at once, where the rows alone would otherwise ask for 40 separate
  // searches.
  ScanFirstMatches(pointers, RegionFor(context), context.method);
}

}  // namespace

// An exception from any row ends the walk and leaves the slots before it set, so after a failure
// the table is partly filled. The later signatures only widen the shared search; they go unused
// with the plain method or when the context already has a hook. If the context brings a session,
// finishing it is left to the caller.
void ResolveEntryPointsIn(const ResolverContext& given, std::span<const LaterSignature> later) {
  // Without a session the function opens one and calls itself with it. The inner call finds the
  // session set and skips this branch, so the recursion is one level deep.
  if (!given.session) {
    // On its own: the section is read once for every row and written once.
    CacheSession session(given);
    // The session lives on this stack frame, so its address goes into a copy and does not linger
    // in the caller's context.
    ResolverContext withSession = given;
    withSession.session = &session;
    try {
      ResolveEntryPointsIn(withSession, later);
    } catch (...) {
      // Finishing on this path too means that when row 60 throws, what the session gathered from
      // the rows before it is not dropped. The bare throw then passes on the same exception with
      // its type intact.
      session.Finish();
      throw;
    }
    session.Finish();
    return;
  }
  // A working copy, so that the hook installed below stays out of the caller's context. The hook
  // and its state end with this call and must not be used after it returns.
  ResolverContext context = given;
  // The first row that scans searches ahead for every later row and
  // signature that has to; a warm start never gets there.
  struct Ahead {
    // Points to the context as it was given, without the hook, so the shared search does not carry
    // a hook that leads back to itself.
    const ResolverContext* context;
    std::span<const LaterSignature> later;
    std::size_t index;
    bool done;
  } ahead{&given, later, 0, false};
  // A hook set by the caller is left in place, and the plain method keeps to searching row by row.
  // In both cases the rows go through the same loop without the shared pass.
  if (context.method != ScanMethod::kPlain && !context.beforeScan) {
    // The lambda captures nothing; its state arrives through the void pointer set below, which has
    // to point to an Ahead for the cast to hold.
    context.beforeScan = [](void* user) {
      auto* a = static_cast<Ahead*>(user);
      if (a->done) return;
      // Set before the search and not after it, so a call made during the search returns at once.
      // If the search throws, the flag stays set and the pass is not tried again in this walk.
      a->done = true;
      SearchAhead(*a->context, a->index, a->later);
    };
    context.beforeScanUser = &ahead;
  }
  // Zero stands for no table yet. Row 19 fills it and rows 20 to 24 depend on it, so a method row
  // moved above row 19 would end in the exception below.
  std::uintptr_t virtualTable = 0;
  for (std::size_t index = 0; index < kRows.size(); ++index) {
    const EntryRow& row = kRows[index];
    // Must be current before the row is resolved, because the hook can fire inside that call and
    // starts its search from this index. Left at 0, it would take in rows that are already done.
    ahead.index = index;
    switch (row.kind) {
      case EntryKind::kVirtualTable:
        // This row has no slot, so the address is kept in the local for the rows that follow. Its
        // signature begins with a LEA, whose operand is the table itself and not an entry in it;
        // TableEntry does that further read.
        virtualTable = ResolveAddressIn(context, nullptr, {}, row.pattern, row.offset,
                                        row.displacementOffset, row.instructionLength);
        break;
      case EntryKind::kVirtualMethod: {
        // Read from the table as the start found it, whatever the file
        // says: the method's offset is handed over as known, so it resolves
        // at once; the write-back still records it under its name.
        if (virtualTable == 0) throw no_result_exception();
        // The index counts entries from zero: Seek has 2 and is read 16 bytes into the table,
        // Write has 6 and is read at 48.
        std::uintptr_t method = TableEntry(virtualTable, row.tableIndex);
        // The offset is taken from the image base, so it does not depend on where the image was
        // loaded, and it is paired with the running version. A base of 0x140000000 and a method at
        // 0x140001230 give 0x1230.
        KnownOffsets known{{context.runtimeVersion, method - context.imageBase}};
        // With a null pattern and three zeros there is no signature to fall back on, so the known
        // offset has to carry this lookup.
        row.slot->Set(ResolveAddressIn(context, row.name, std::move(known), nullptr, 0, 0, 0));
        break;
      }
      default:
        // Call targets, functions, globals and the float share this path, since their differences
        // are already expressed in the row's numbers. For kGlobalPointer the signature is a load,
        // so its operand is the pointer variable, and nothing here reads through it. For
        // kGlobalObject it is a LEA, whose operand is the object itself.
        row.slot->Set(ResolveAddressIn(context, row.name, {}, row.pattern, row.offset,
                                       row.displacementOffset, row.instructionLength));
        break;
    }
  }
}

// Runs the walk on the process-wide context. If that has no session, one is opened and finished
// inside the call, leaving the caller nothing to close. The slots are filled here, so this has to
// run before they are used.
void ResolveEntryPoints(std::span<const LaterSignature> later) {
  ResolveEntryPointsIn(ProcessResolverContext(), later);
}

}  // namespace lw::address

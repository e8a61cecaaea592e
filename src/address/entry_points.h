#pragma once
// The game's entry points, one slot per name of the entry-point table, named
// as the game names them: lw::ep::TESForm::GetWeight(form, instanceData),
// lw::ep::g_player.Get(), lw::ep::fNewBatteryCapacity.Read().
//
// Each slot is written once, by ResolveEntryPoints() during the load, before
// any hook, callback or listener of the plugin exists; everyone else only
// reads it. Game objects are passed as plain pointers; what each argument is
// and what comes back is stated beside the slot where it is not obvious.
// Slots are constant-initialised: no code runs for them at load.
#include <cstdint>

#include "game/slot.h"

namespace lw::ep::BSFixedString {
// Fills the string from the text; answers it.
inline constinit game::FunctionSlot<void*(void* string, const char* text)> ctor{
    "BSFixedString::ctor"};
// Resolved at load; nothing calls it.
inline constinit game::FunctionSlot<void()> Set{"BSFixedString::Set"};
inline constinit game::FunctionSlot<void(void* string)> Release{"BSFixedString::Release"};
// From UTF-16 text.
inline constinit game::FunctionSlot<void*(void* string, const char16_t* text)> ctor_w{
    "BSFixedString::ctor_w"};
// Resolved at load; nothing calls it.
inline constinit game::FunctionSlot<void()> Set_w{"BSFixedString::Set_w"};
}  // namespace lw::ep::BSFixedString

namespace lw::ep::Heap {
inline constinit game::FunctionSlot<void*(void* heap, std::uint64_t size, std::uint32_t alignment,
                                          bool aligned)>
    Allocate{"Heap::Allocate"};
inline constinit game::FunctionSlot<void(void* heap, void* block, bool aligned)> Free{"Heap::Free"};
}  // namespace lw::ep::Heap

namespace lw::ep::GFxValue::ObjectInterface {
inline constinit game::FunctionSlot<bool(void* objectInterface, void* data, const char* name,
                                         const void* value, bool isDisplayObject)>
    SetMember{"GFxValue::ObjectInterface::SetMember"};
inline constinit game::FunctionSlot<bool(void* objectInterface, void* data, const char* name)>
    HasMember{"GFxValue::ObjectInterface::HasMember"};
inline constinit game::FunctionSlot<bool(void* objectInterface, void* data, const char* name,
                                         void* outValue, bool isDisplayObject)>
    GetMember{"GFxValue::ObjectInterface::GetMember"};
inline constinit game::FunctionSlot<bool(void* objectInterface, void* data, void* result,
                                         const char* name, const void* arguments,
                                         std::uint64_t count, bool isDisplayObject)>
    Invoke{"GFxValue::ObjectInterface::Invoke"};
inline constinit game::FunctionSlot<bool(void* objectInterface, void* data, const void* value)>
    PushBack{"GFxValue::ObjectInterface::PushBack"};
// Resolved at load; nothing calls it.
inline constinit game::FunctionSlot<void()> AddManaged_Internal{
    "GFxValue::ObjectInterface::AddManaged_Internal"};
inline constinit game::FunctionSlot<void(void* objectInterface, void* value, void* data)>
    ReleaseManaged_Internal{"GFxValue::ObjectInterface::ReleaseManaged_Internal"};
}  // namespace lw::ep::GFxValue::ObjectInterface

namespace lw::ep::SettingCollectionMap::CollectionMap {
// Resolved at load; nothing calls it.
inline constinit game::FunctionSlot<void()> GetSetting{
    "SettingCollectionMap::CollectionMap::GetSetting"};
}  // namespace lw::ep::SettingCollectionMap::CollectionMap

namespace lw::ep::BSResourceNiBinaryStream {
// Called with 0, 0, false.
inline constinit game::FunctionSlot<void*(void* stream, const char* path, std::uint32_t,
                                          std::uint32_t, bool)>
    Construct{"BSResourceNiBinaryStream::Construct"};
// Resolved at load; nothing calls it.
inline constinit game::FunctionSlot<void()> ReadLine{"BSResourceNiBinaryStream::ReadLine"};
inline constinit game::FunctionSlot<void(void* stream)> Destroy{
    "BSResourceNiBinaryStream::Destroy"};
inline constinit game::FunctionSlot<bool(void* stream)> IsValid{
    "BSResourceNiBinaryStream::IsValid"};
inline constinit game::FunctionSlot<void(void* stream, std::int64_t delta)> Seek{
    "BSResourceNiBinaryStream::Seek"};
inline constinit game::FunctionSlot<void(void* stream, void* argument)> Unk_04{
    "BSResourceNiBinaryStream::Unk_04"};
// Answers the bytes read.
inline constinit game::FunctionSlot<std::uint64_t(void* stream, void* buffer, std::uint64_t bytes)>
    Read{"BSResourceNiBinaryStream::Read"};
inline constinit game::FunctionSlot<std::uint64_t(void* stream, const void* buffer,
                                                  std::uint64_t bytes)>
    Write{"BSResourceNiBinaryStream::Write"};
}  // namespace lw::ep::BSResourceNiBinaryStream

namespace lw::ep::UI {
// Resolved at load; nothing calls it.
inline constinit game::FunctionSlot<void()> IsMenuOpen{"UI::IsMenuOpen"};
}  // namespace lw::ep::UI

namespace lw::ep::SimpleLock {
inline constinit game::FunctionSlot<void(void* lock)> LockThis{"SimpleLock::LockThis"};
inline constinit game::FunctionSlot<void(void* lock)> ReleaseThis{"SimpleLock::ReleaseThis"};
}  // namespace lw::ep::SimpleLock

namespace lw::ep::ExtraDataList {
// Null when the list has none of that type.
inline constinit game::FunctionSlot<void*(void* extraDataList, std::uint8_t type)> GetExtraData{
    "ExtraDataList::GetExtraData"};
inline constinit game::FunctionSlot<void*(void* extraDataList)> GetExtraInstanceData{
    "ExtraDataList::GetExtraInstanceData"};
inline constinit game::FunctionSlot<float(void* extraDataList, void* armor)> GetCurrentHealth{
    "ExtraDataList::GetCurrentHealth"};
// Remaining charge as a fraction.
inline constinit game::FunctionSlot<float(void* extraDataList)> GetCharge{
    "ExtraDataList::GetCharge"};
inline constinit game::FunctionSlot<void*(void* extraDataList)> GetEffectiveMod{
    "ExtraDataList::GetEffectiveMod"};
inline constinit game::FunctionSlot<void*(void* extraDataList)> GetExtraEnchantmentItem{
    "ExtraDataList::GetExtraEnchantmentItem"};
}  // namespace lw::ep::ExtraDataList

namespace lw::ep::PlayerCharacter {
// Resolved at load; nothing calls it.
inline constinit game::FunctionSlot<void()> IsOverEncumbered{"PlayerCharacter::IsOverEncumbered"};
inline constinit game::FunctionSlot<float(void* player)> GetCarryWeight{
    "PlayerCharacter::GetCarryWeight"};
inline constinit game::FunctionSlot<float(void* player)> GetInventoryWeight{
    "PlayerCharacter::GetInventoryWeight"};
inline constinit game::FunctionSlot<void(void* player, void* holotape)> PlayHolotape{
    "PlayerCharacter::PlayHolotape"};
// Resolved at load; nothing calls it.
inline constinit game::FunctionSlot<void()> ClearHolotapeState{
    "PlayerCharacter::ClearHolotapeState"};
// Called with null.
inline constinit game::FunctionSlot<void(void* player, void* holotape)> StopPlayHolotape{
    "PlayerCharacter::StopPlayHolotape"};
inline constinit game::FunctionSlot<bool(void* player)> IsInPowerArmorMode{
    "PlayerCharacter::IsInPowerArmorMode"};
}  // namespace lw::ep::PlayerCharacter

namespace lw::ep::MagicItem::EffectItem {
inline constinit game::FunctionSlot<void(void* effect, void* textBuffer, const char* prefix,
                                         const char* suffix, float magnitude, float duration)>
    CalcDescription{"MagicItem::EffectItem::CalcDescription"};
inline constinit game::FunctionSlot<float(void* effect)> GetMagnitude{
    "MagicItem::EffectItem::GetMagnitude"};
// Resolved at load; nothing calls it.
inline constinit game::FunctionSlot<void()> GetDuration{"MagicItem::EffectItem::GetDuration"};
}  // namespace lw::ep::MagicItem::EffectItem

namespace lw::ep::Actor {
inline constinit game::FunctionSlot<std::int32_t(void* actor, void* form)> GetItemCount{
    "Actor::GetItemCount"};
// Resolved at load; nothing calls it.
inline constinit game::FunctionSlot<void()> HasPerk{"Actor::HasPerk"};
// Resolved at load; nothing calls it.
inline constinit game::FunctionSlot<void()> GetLevel{"Actor::GetLevel"};
}  // namespace lw::ep::Actor

namespace lw::ep::TESForm {
// Unit weight; instance data may be null.
inline constinit game::FunctionSlot<float(void* form, void* instanceData)> GetWeight{
    "TESForm::GetWeight"};
// Unit value.
inline constinit game::FunctionSlot<std::int32_t(void* form, void* extraDataList)> GetValue{
    "TESForm::GetValue"};
}  // namespace lw::ep::TESForm

namespace lw::ep::PipboyManager {
// Called with false.
inline constinit game::FunctionSlot<void(void* pipboyManager, void* holotape, bool)> PlayHolotape{
    "PipboyManager::PlayHolotape"};
}  // namespace lw::ep::PipboyManager

namespace lw::ep::ViewCasterUpdateEventSource {
// Writes the crosshair target's handle.
inline constinit game::FunctionSlot<void(void* viewCaster, std::uint32_t* handle)>
    GetCrosshairRefHandle{"ViewCasterUpdateEventSource::GetCrosshairRefHandle"};
}  // namespace lw::ep::ViewCasterUpdateEventSource

namespace lw::ep::HUDRollover {
inline constinit game::FunctionSlot<void(void* rollover, void* target)> UpdateElements{
    "HUDRollover::UpdateElements"};
inline constinit game::FunctionSlot<std::uint64_t(void* rollover)> ClearElements{
    "HUDRollover::ClearElements"};
}  // namespace lw::ep::HUDRollover

namespace lw::ep::HUDQuickContainerDataModel {
inline constinit game::FunctionSlot<void(void* dataModel)> PickUpItem{
    "HUDQuickContainerDataModel::PickUpItem"};
inline constinit game::FunctionSlot<bool(void* handler)> IsDisabled{
    "HUDQuickContainerDataModel::IsDisabled"};
}  // namespace lw::ep::HUDQuickContainerDataModel

namespace lw::ep::ItemMenuDataManager {
inline constinit game::FunctionSlot<void*(void* manager, void* entry)> GetSelectedForm{
    "ItemMenuDataManager::GetSelectedForm"};
inline constinit game::FunctionSlot<void*(void* manager, void* entry)> GetSelectedItem{
    "ItemMenuDataManager::GetSelectedItem"};
}  // namespace lw::ep::ItemMenuDataManager

namespace lw::ep::FavoritesManager {
inline constinit game::FunctionSlot<bool(void* favoritesManager, void* component)> IsTagged{
    "FavoritesManager::IsTagged"};
}  // namespace lw::ep::FavoritesManager

namespace lw::ep::TESDescription {
// Called with a null parent.
inline constinit game::FunctionSlot<void(void* description, void* textBuffer, void* parent)> Get{
    "TESDescription::Get"};
}  // namespace lw::ep::TESDescription

namespace lw::ep::TESObjectWEAP {
inline constinit game::FunctionSlot<float(void* weapon, void* instanceData)> GetShootSpeed{
    "TESObjectWEAP::GetShootSpeed"};
// A speed code.
inline constinit game::FunctionSlot<std::uint32_t(void* weapon)> GetAttackSpeed{
    "TESObjectWEAP::GetAttackSpeed"};
}  // namespace lw::ep::TESObjectWEAP

namespace lw::ep::TESObjectARMO {
inline constinit game::FunctionSlot<std::int32_t(void* armor, void* instanceData)> GetFullHealth{
    "TESObjectARMO::GetFullHealth"};
}  // namespace lw::ep::TESObjectARMO

namespace lw::ep::TESAmmo {
inline constinit game::FunctionSlot<bool(void* ammo)> IsJunk{"TESAmmo::IsJunk"};
}  // namespace lw::ep::TESAmmo

namespace lw::ep::ActorValueInfo {
// May be null.
inline constinit game::FunctionSlot<const char*(void* actorValueInfo)> GetDisplayName{
    "ActorValueInfo::GetDisplayName"};
}  // namespace lw::ep::ActorValueInfo

namespace lw::ep::InputLayerManager {
inline constinit game::FunctionSlot<bool(void* manager, std::uint32_t control)>
    IsFirstControlEnabled{"InputLayerManager::IsFirstControlEnabled"};
}  // namespace lw::ep::InputLayerManager

namespace lw::ep {
inline constinit game::FunctionSlot<void(std::uint32_t* hash, std::uint64_t value,
                                         std::uint32_t seed)>
    CalculateCRC32_64{"CalculateCRC32_64"};
// Resolved at load; nothing calls it.
inline constinit game::FunctionSlot<void()> CalculateCRC32_32{"CalculateCRC32_32"};
// Leaves the reference null when the handle does not resolve; the caller owns one count of a
// reference it gets.
inline constinit game::FunctionSlot<bool(const std::uint32_t* handle, void** reference)>
    LookupREFRByHandle{"LookupREFRByHandle"};
inline constinit game::FunctionSlot<bool(void* conditions, void* subject, void* target)>
    EvaluationConditions{"EvaluationConditions"};
inline constinit game::FunctionSlot<void(void* form, void* effect, float* magnitude,
                                         float* duration)>
    CalcMagicEffect{"CalcMagicEffect"};
// Resolved at load; nothing calls it.
inline constinit game::FunctionSlot<void()> GetRestoredHPPercent{"GetRestoredHPPercent"};
inline constinit game::FunctionSlot<void(void* effect, void* textBuffer)> GetModifiedValueName{
    "GetModifiedValueName"};
inline constinit game::FunctionSlot<void*()> GetActorValueCollector{"GetActorValueCollector"};
inline constinit game::FunctionSlot<void*()> GetChargeKW{"GetChargeKW"};
inline constinit game::FunctionSlot<void*()> GeHealthtKW{"GeHealthtKW"};
inline constinit game::FunctionSlot<void(void* collector)> ReleaseSimpleColllector{
    "ReleaseSimpleColllector"};
inline constinit game::FunctionSlot<void(void* item, void* stack, void* collector)>
    CollectDamageInfo{"CollectDamageInfo"};
inline constinit game::FunctionSlot<void(void* item, void* stack, void* collector, float scale)>
    CollectResistInfo{"CollectResistInfo"};
inline constinit game::FunctionSlot<float(void* instance)> GetWeaponRange{"GetWeaponRange"};
inline constinit game::FunctionSlot<float(void* instance, void* player)> GetWeaponAccuracy{
    "GetWeaponAccuracy"};
inline constinit game::FunctionSlot<const char*(std::uint32_t speedCode)> GetWeaponSpeedDesc{
    "GetWeaponSpeedDesc"};
inline constinit game::FunctionSlot<const char*(void* shortName)> GetStringFromHash{
    "GetStringFromHash"};
// Called with true, 0.
inline constinit game::FunctionSlot<void(void* scope, bool, std::uint32_t)> IncTLSRef{"IncTLSRef"};
inline constinit game::FunctionSlot<void(void* scope)> DecTLSRef{"DecTLSRef"};
// Resolved at load; nothing calls it.
inline constinit game::FunctionSlot<void()> PlayHolotape{"PlayHolotape"};
inline constinit game::FunctionSlot<void(void* textBuffer, void* extraDataList, void*, void* book,
                                         void* sceneA0, void* scene70, float scene6C, bool)>
    ReadBook{"ReadBook"};
inline constinit game::FunctionSlot<void(void* instanceRecord, void* form, void* extraInstanceData)>
    CalcInstanceData{"CalcInstanceData"};
// Resolved at load; nothing reads it.
inline constinit game::GlobalPointerSlot<void> g_scaleformHeap{"g_scaleformHeap"};
inline constinit game::GlobalPointerSlot<void> g_scaleformManager{"g_scaleformManager"};
inline constinit game::GlobalObjectSlot<void> g_mainHeap{"g_mainHeap"};
inline constinit game::GlobalPointerSlot<void> g_player{"g_player"};
inline constinit game::GlobalPointerSlot<void> g_iniSettings{"g_iniSettings"};
inline constinit game::GlobalPointerSlot<void> g_iniPrefSettings{"g_iniPrefSettings"};
inline constinit game::GlobalPointerSlot<void> g_favoritesManager{"g_favoritesManager"};
inline constinit game::GlobalPointerSlot<void> g_inputLayerMgr{"g_inputLayerMgr"};
inline constinit game::GlobalPointerSlot<void> g_viewCasterUpdateEventSource{
    "g_viewCasterUpdateEventSource"};
inline constinit game::GlobalPointerSlot<void> g_ui{"g_ui"};
inline constinit game::GlobalPointerSlot<void> g_itemMenuDataMgr{"g_itemMenuDataMgr"};
inline constinit game::GlobalPointerSlot<void> g_pipboyManager{"g_pipboyManager"};
inline constinit game::GlobalPointerSlot<void> g_HUDDataModel{"g_HUDDataModel"};
// Resolved at load; nothing reads it.
inline constinit game::GlobalObjectSlot<void> globalMenuStackLock{"globalMenuStackLock"};
inline constinit game::GlobalObjectSlot<void> globalMenuTableLock{"globalMenuTableLock"};
inline constinit game::GlobalPointerSlot<void> pSyringerAmmoKW{"pSyringerAmmoKW"};
inline constinit game::FloatSlot fNewBatteryCapacity{"fNewBatteryCapacity"};
}  // namespace lw::ep

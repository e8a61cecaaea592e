/*
 * Answers lookups in the world by id, address or handle and owns the one World behind TheWorld.
 * Building fills the maps; the lookups read them and hand out raw pointers to records and blocks
 * that the World owns. TheWorld makes an empty world on first use, while ResetWorld replaces it,
 * which leaves every pointer taken from the old one dangling.
 */
#include "world/world.h"

#include "engine/player.h"
#include "world/layout.h"

namespace sim {

unsigned char* World::PlayerBlock() const {
  static_assert(Player::kSize >= layout::kPlayerBlockSize, "the player's fields fit");
  return static_cast<unsigned char*>(ThePlayer().Object());
}

unsigned char* World::EnchantmentListOf(const InstanceRecord* instance) const {
  auto found = enchantmentLists_.find(instance);
  return found == enchantmentLists_.end() ? nullptr : found->second;
}

FormRecord* World::Form(const std::string& id) {
  auto found = formsById_.find(id);
  return found == formsById_.end() ? nullptr : found->second;
}

ReferenceRecord* World::Reference(const std::string& id) {
  auto found = referencesById_.find(id);
  return found == referencesById_.end() ? nullptr : found->second;
}

namespace {
// A miss answers null, so the mapped type must be a pointer. Keys match exactly: an address inside
// a form's block is not found by FormAt, only by the map that was given that component's address.
template <class Map>
auto Lookup(const Map& map, const void* address) -> typename Map::mapped_type {
  auto found = map.find(address);
  return found == map.end() ? nullptr : found->second;
}
}  // namespace

FormRecord* World::FormAt(const void* address) const { return Lookup(formAt_, address); }
FormRecord* World::FormByKeywordList(const void* c) const { return Lookup(keywordListAt_, c); }
FormRecord* World::FormByFullName(const void* c) const { return Lookup(fullNameAt_, c); }
FormRecord* World::FormByShortName(const void* f) const { return Lookup(shortNameAt_, f); }
const std::optional<std::string>* World::DescriptionAt(const void* c) const {
  return Lookup(descriptionAt_, c);
}
FormRecord* World::BookByDescription(const void* c) const { return Lookup(bookByDescription_, c); }
const bool* World::ConditionsAt(const void* c) const { return Lookup(conditionsAt_, c); }
EffectRecord* World::EffectAt(const void* e) const { return Lookup(effectAt_, e); }
InstanceRecord* World::InstanceAt(const void* i) const { return Lookup(instanceAt_, i); }
InstanceRecord* World::InstanceOfExtra(const void* e) const { return Lookup(instanceOfExtra_, e); }
ExtraListRecord* World::ExtraListAt(const void* l) const { return Lookup(listAt_, l); }
ReferenceRecord* World::ReferenceByCountedPart(const void* p) const {
  return Lookup(referenceByPart_, p);
}

// Destroyed records stay in references_ and are skipped here, so a stale handle resolves to null.
// Handles start at 0x1001, so the crosshair's initial 0 matches nothing.
ReferenceRecord* World::ReferenceByHandle(std::uint32_t handle) const {
  for (const auto& reference : references_)
    if (reference->handle == handle && !reference->destroyed) return reference.get();
  return nullptr;
}

// The text belongs to the map's entry, so the pointer holds until that speed name is set again or
// the world is replaced.
const char* World::SpeedDescription(std::uint32_t code) const {
  auto found = speedNames_.find(code);
  return found == speedNames_.end() ? "" : found->second.c_str();
}

std::string World::Describe(const void* address) const {
  if (!address) return "null";
  if (FormRecord* form = FormAt(address)) return form->id;
  if (InstanceRecord* instance = InstanceAt(address)) return instance->label;
  if (ExtraListRecord* list = ExtraListAt(address)) return list->label;
  if (EffectRecord* effect = EffectAt(address)) return effect->label;
  if (address == PlayerBlock()) return "player";
  if (address == viewCaster_) return "view caster";
  if (address == favoritesManager_) return "favorites manager";
  for (const auto& reference : references_)
    if (reference->block == address) return "reference " + reference->id;
  return "an unknown object";
}

namespace {
std::unique_ptr<World>& WorldSlot() {
  static std::unique_ptr<World> world;
  return world;
}
}  // namespace

World& TheWorld() {
  // This world has start 0. HaveWorld tests the slot without making one.
  if (!WorldSlot()) WorldSlot() = std::make_unique<World>();
  return *WorldSlot();
}

void ResetWorld(int start) {
  WorldSlot() = std::make_unique<World>();
  WorldSlot()->start = start;
}

bool HaveWorld() { return WorldSlot() != nullptr; }

}  // namespace sim

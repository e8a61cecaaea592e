#pragma once
// The game world the item cards read: forms of every kind, their extra data,
// references in the world, the player and the crosshair. Every object is a
// block of memory in the game's layout (world/layout.h); the records here
// keep what the game's functions answer about them, found by address.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "transcript/transcript.h"

namespace sim {

enum class FormKind {
  kArmor,
  kBook,
  kMisc,
  kWeapon,
  kAmmo,
  kKey,
  kAid,
  kNote,
  kOther,  // an item of a kind the cards do not support
  kComponent,
  kObjectMod,
  kKeyword,
  kEnchantment,
  kActorValue,
};

struct DamageEntry {
  std::uint32_t type = 0;
  float value = 0;
};

struct FormRecord;
struct InstanceRecord;

struct EffectSettingRecord {
  unsigned char* block = nullptr;
  bool conditionsHold = true;
};

struct EffectRecord {
  std::string label;  // "<form id>.effects[<n>]"
  FormRecord* owner = nullptr;
  unsigned char* block = nullptr;
  EffectSettingRecord* setting = nullptr;
  bool conditionsHold = true;
  float storedMagnitude = 0;
  float getMagnitude = 0;
  float calcMagnitude = 0;
  float calcDuration = 0;
  std::optional<std::string> name;         // what GetModifiedValueName fills
  std::optional<std::string> description;  // what CalcDescription fills
};

struct InstanceRecord {
  std::string label;
  unsigned char* block = nullptr;
  std::optional<float> weight;
  std::optional<float> rateOfFire, range, accuracy;
  std::optional<std::int32_t> fullHealth;
  std::optional<std::vector<DamageEntry>> damage, resist;
  std::uint32_t heldReferences = 1;  // what the game itself holds
  bool destroyed = false;
};

struct FormRecord {
  std::string id;
  FormKind kind = FormKind::kOther;
  unsigned char* block = nullptr;
  std::uint32_t formId = 0;
  std::int32_t value = 0;
  float weight = 0;
  std::set<const FormRecord*> keywords;
  // Display texts: component names, ammunition short names, actor values.
  std::optional<std::string> name;
  bool tagged = false;                     // components
  bool junk = false;                       // ammunition
  std::optional<std::string> description;  // modifications, aid items
  // Weapons and armor.
  float rateOfFire = 0, range = 0, accuracy = 0;
  std::uint32_t attackSpeed = 0;
  std::int32_t fullHealth = 0;
  std::optional<std::vector<DamageEntry>> damage, resist;
  InstanceRecord* defaultInstance = nullptr;
  std::vector<EffectRecord*> effects;  // aid items, enchantments
};

struct ExtraListRecord {
  std::string label;
  unsigned char* block = nullptr;
  unsigned char* countExtra = nullptr;
  unsigned char* questExtra = nullptr;
  unsigned char* instanceExtra = nullptr;
  InstanceRecord* instance = nullptr;
  std::optional<float> charge, health;
  FormRecord* mod = nullptr;
  FormRecord* enchantment = nullptr;
  std::optional<std::int32_t> value;
};

struct ReferenceRecord {
  std::string id;
  unsigned char* block = nullptr;
  FormRecord* base = nullptr;
  ExtraListRecord* extra = nullptr;
  std::uint32_t handle = 0;
  bool destroyed = false;
};

struct PlayerRecord {
  float inventoryWeight = 0;
  float carryWeight = 0;
  std::map<const FormRecord*, std::int32_t> items;
};

class World {
 public:
  // Adds what the description declares (forms, references, the player's
  // state); throws std::runtime_error on a description it cannot build.
  void Add(const Json& description);

  // An extra data list of its own, such as an inventory stack's; `base` is
  // the stack's form (a weapon's instance data starts from its ammunition).
  ExtraListRecord* AddExtraList(const std::string& label, const Json& entry,
                                const FormRecord* base) {
    return NewExtraList(label, entry, base);
  }

  // Objects by id, or null.
  FormRecord* Form(const std::string& id);
  ReferenceRecord* Reference(const std::string& id);

  // Records by the address the game's functions receive, or null.
  FormRecord* FormAt(const void* address) const;
  FormRecord* FormByKeywordList(const void* component) const;
  FormRecord* FormByFullName(const void* component) const;
  FormRecord* FormByShortName(const void* field) const;
  const std::optional<std::string>* DescriptionAt(const void* component) const;
  const bool* ConditionsAt(const void* conditions) const;
  EffectRecord* EffectAt(const void* effect) const;
  InstanceRecord* InstanceAt(const void* instance) const;
  InstanceRecord* InstanceOfExtra(const void* extraInstance) const;
  ExtraListRecord* ExtraListAt(const void* list) const;
  ReferenceRecord* ReferenceByCountedPart(const void* part) const;
  ReferenceRecord* ReferenceByHandle(std::uint32_t handle) const;
  // The book whose description component this is, or null.
  FormRecord* BookByDescription(const void* component) const;

  // The id of a known object, for check messages and traces.
  std::string Describe(const void* address) const;

  // The game's singletons.
  PlayerRecord& Player() { return player_; }
  // The player object behind g_player (the engine's, shared with the UI side).
  unsigned char* PlayerBlock() const;
  unsigned char* ViewCaster() const { return viewCaster_; }
  unsigned char* FavoritesManager() const { return favoritesManager_; }
  unsigned char* ActorValueCollection() const { return actorValueCollection_; }
  FormRecord* Keyword(const std::string& name);  // made on first use
  const char* SpeedDescription(std::uint32_t code) const;
  // What an instance data's slot 7 answers: a list of enchantments, or null.
  unsigned char* EnchantmentListOf(const InstanceRecord* instance) const;
  // The instance data whose references the checks after each event count.
  const std::vector<std::unique_ptr<InstanceRecord>>& Instances() const { return instances_; }

  // The crosshair's target.
  std::uint32_t crosshairHandle = 0;
  bool trace = false;
  int start = 0;  // the game start the world belongs to

 private:
  unsigned char* NewBlock(std::size_t size);
  FormRecord* NewForm(const std::string& id, FormKind kind, std::uint8_t type);
  FormRecord* AddForm(const Json& entry);
  // Makes a form of the event being added that is declared but not made
  // yet; null when there is none of that id.
  FormRecord* MakePendingForm(const std::string& id);
  void FillForm(FormRecord* form, const Json& entry);
  FormRecord* FormRef(const Json& value, FormKind kind, const std::string& context);
  FormRecord* ActorValue(const Json& value);
  InstanceRecord* NewInstance(const std::string& label, const Json& entry, FormRecord* ammo);
  unsigned char* NewList(const std::vector<unsigned char*>& pointers);
  // A list of {form, u32} entries (components and their quantities,
  // modifiers and their amounts), each entry `entrySize` bytes.
  using Pairs = std::vector<std::pair<unsigned char*, std::uint32_t>>;
  unsigned char* NewPairList(const Pairs& pairs, std::size_t entrySize);
  EffectRecord* NewEffect(FormRecord* owner, std::size_t index, const Json& entry);
  void SetEffectList(FormRecord* form, std::size_t entriesAt, std::size_t countAt,
                     const Json& effects);
  ExtraListRecord* NewExtraList(const std::string& label, const Json& entry,
                                const FormRecord* base);
  ReferenceRecord* AddReference(const std::string& id, FormRecord* base, const Json& entry);
  void SetPlayer(const Json& entry);
  void MakeSingletons();

  std::vector<std::unique_ptr<std::uint64_t[]>> blocks_;
  std::vector<std::unique_ptr<FormRecord>> forms_;
  std::vector<std::unique_ptr<InstanceRecord>> instances_;
  std::vector<std::unique_ptr<EffectRecord>> effects_;
  std::vector<std::unique_ptr<EffectSettingRecord>> settings_;
  std::vector<std::unique_ptr<ExtraListRecord>> lists_;
  std::vector<std::unique_ptr<ReferenceRecord>> references_;
  std::map<std::string, FormRecord*> formsById_;
  // The forms of the event being added, until each is made.
  std::map<std::string, const Json*> pendingForms_;
  std::vector<std::pair<FormRecord*, const Json*>> pendingItems_;
  std::map<std::string, ReferenceRecord*> referencesById_;
  std::map<std::string, FormRecord*> keywords_;
  std::map<std::string, FormRecord*> actorValues_;
  std::unordered_map<const void*, FormRecord*> formAt_, keywordListAt_, fullNameAt_, shortNameAt_;
  std::unordered_map<const void*, const std::optional<std::string>*> descriptionAt_;
  std::unordered_map<const void*, FormRecord*> bookByDescription_;
  std::unordered_map<const void*, const bool*> conditionsAt_;
  std::unordered_map<const void*, EffectRecord*> effectAt_;
  std::unordered_map<const void*, InstanceRecord*> instanceAt_, instanceOfExtra_;
  std::unordered_map<const void*, ExtraListRecord*> listAt_;
  std::unordered_map<const void*, ReferenceRecord*> referenceByPart_;
  std::map<std::uint32_t, std::string> speedNames_;
  std::map<const InstanceRecord*, unsigned char*> enchantmentLists_;
  PlayerRecord player_;
  unsigned char* viewCaster_ = nullptr;
  unsigned char* favoritesManager_ = nullptr;
  unsigned char* actorValueCollection_ = nullptr;
  std::uint32_t nextFormId_ = 0x00100800;
  std::uint32_t nextHandle_ = 0x00001001;
  bool singletons_ = false;
  bool specialSet_ = false;
};

// The world of the current game start; Reset makes a new, empty one.
World& TheWorld();
void ResetWorld(int start);
bool HaveWorld();

}  // namespace sim

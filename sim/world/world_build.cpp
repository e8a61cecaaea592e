// Building the world from its description: each object a block in the
// game's layout, each record beside it for the game's functions.
#include "world/world.h"

#include <limits>
#include <stdexcept>

#include "engine/block_io.h"
#include "reading/members.h"
#include "world/game_links.h"
#include "world/layout.h"
#include "world/world_tables.h"

namespace sim {
namespace {

// The pointer goes to offset 0 of `at`, which may be a whole block or a component inside one.
// Virtual calls on that object go through it, so each component with a slot to call needs its own.
void PutTable(unsigned char* at, WorldClass worldClass) {
  PutPointer(at, 0, WorldTable(worldClass));
}

struct KindName {
  const char* name;
  FormKind kind;
  std::uint8_t type;
};

// Read in both directions, by KindByName and KindText. Actor values have no row: a description
// cannot declare one as a form, and KindText falls through to "actor value" for them.
constexpr KindName kKinds[] = {
    {"armor", FormKind::kArmor, layout::kTypeArmor},
    {"book", FormKind::kBook, layout::kTypeBook},
    {"misc", FormKind::kMisc, layout::kTypeMisc},
    {"weapon", FormKind::kWeapon, layout::kTypeWeapon},
    {"ammo", FormKind::kAmmo, layout::kTypeAmmo},
    {"key", FormKind::kKey, layout::kTypeKey},
    {"aid", FormKind::kAid, layout::kTypeAid},
    {"note", FormKind::kNote, layout::kTypeNote},
    {"other", FormKind::kOther, 32},
    {"component", FormKind::kComponent, layout::kTypeComponent},
    {"mod", FormKind::kObjectMod, layout::kTypeObjectMod},
    {"keyword", FormKind::kKeyword, layout::kTypeKeyword},
    {"enchantment", FormKind::kEnchantment, layout::kTypeEnchantment},
};

const KindName& KindByName(const std::string& name) {
  for (const KindName& kind : kKinds)
    if (name == kind.name) return kind;
  throw std::runtime_error("unknown form kind \"" + name + "\"");
}

const char* KindText(FormKind kind) {
  for (const KindName& entry : kKinds)
    if (entry.kind == kind) return entry.name;
  return "actor value";
}

// Decides two things: whether a form's entry may carry "extra" and "refCount", and whether Add
// places the form in the world as a reference.
bool IsItem(FormKind kind) {
  switch (kind) {
    case FormKind::kArmor:
    case FormKind::kBook:
    case FormKind::kMisc:
    case FormKind::kWeapon:
    case FormKind::kAmmo:
    case FormKind::kKey:
    case FormKind::kAid:
    case FormKind::kNote:
    case FormKind::kOther:
      return true;
    default:
      return false;
  }
}

// JSON has no literal for NaN or the infinities, so they are written as texts. Anything else, null
// included, throws.
float ReadFloat(const Json& value) {
  if (value.is_number()) return value.get<float>();
  if (value.is_string()) {
    std::string text = value.get<std::string>();
    if (text == "nan") return std::numeric_limits<float>::quiet_NaN();
    if (text == "inf") return std::numeric_limits<float>::infinity();
    if (text == "-inf") return -std::numeric_limits<float>::infinity();
  }
  throw std::runtime_error("not a float: " + value.dump());
}

// A member the description must have: a missing one is named.
const Json& Needed(const Json& entry, const char* member, const char* what) {
  if (!entry.is_object() || !entry.contains(member))
    throw ScenarioError(std::string(what) + ": missing member \"" + member + "\" in " +
                        entry.dump());
  return entry[member];
}

std::string IdOf(const Json& entry, const char* what) {
  const Json& id = Needed(entry, "id", what);
  if (!id.is_string())
    throw ScenarioError(std::string(what) + ": \"id\" must be a text, not " + id.dump());
  return id.get<std::string>();
}

std::optional<float> OptionalFloat(const Json& entry, const char* name) {
  if (!entry.contains(name)) return std::nullopt;
  return ReadFloat(entry[name]);
}

// The low 32 bits are kept and reinterpreted as signed, so 4294967295 is read as -1.
std::int32_t ReadInt32(const Json& value, const std::string& member) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(ReadNumber(value, member)));
}

// An absent member and an explicit null both mean no text, which is distinct from an empty text.
std::optional<std::string> OptionalText(const Json& entry, const char* name) {
  if (!entry.contains(name) || entry[name].is_null()) return std::nullopt;
  return entry[name].get<std::string>();
}

// An absent member gives no list at all, while [] gives a list with no entries. The records keep
// that difference.
std::optional<std::vector<DamageEntry>> DamageList(const Json& entry, const char* name) {
  if (!entry.contains(name)) return std::nullopt;
  std::vector<DamageEntry> list;
  for (const Json& item : entry[name])
    list.push_back({static_cast<std::uint32_t>(ReadNumber(Needed(item, "type", name), "type")),
                    ReadFloat(Needed(item, "value", name))});
  return list;
}

// Members a form of this kind may have, beyond the common ones.
const std::set<std::string>& MembersOf(FormKind kind) {
  // Adding a kind to kKinds needs a row here too, even an empty one, or at() throws when FillForm
  // looks it up. Actor values need none, because they are made by NewForm without FillForm.
  static const std::map<FormKind, std::set<std::string>> members = {
      {FormKind::kArmor, {"keywords", "enchantment", "fullHealth", "resist", "instance"}},
      {FormKind::kBook, {"read", "skill", "flags", "description"}},
      {FormKind::kMisc, {"components"}},
      {FormKind::kWeapon,
       {"weaponType", "ammo", "damage", "rateOfFire", "range", "accuracy", "speed", "instance"}},
      {FormKind::kAmmo, {"shortName", "junk", "keywords"}},
      {FormKind::kKey, {}},
      {FormKind::kAid, {"keywords", "effects", "description"}},
      {FormKind::kNote, {"holotapeKind"}},
      {FormKind::kOther, {}},
      {FormKind::kComponent, {"name", "tagged"}},
      {FormKind::kObjectMod, {"description"}},
      {FormKind::kKeyword, {}},
      {FormKind::kEnchantment, {"effects"}},
  };
  return members.at(kind);
}

// Takes the allowed names as a set, which FillForm assembles piece by piece. The call is qualified
// because this overload hides the outer function of the same name.
void CheckMembers(const Json& entry, const std::set<std::string>& allowed,
                  const std::string& what) {
  ::sim::CheckMembers(entry, std::vector<std::string>(allowed.begin(), allowed.end()), {}, what);
}

}  // namespace

// The size is rounded up to whole 8-byte words, which also aligns the block for pointers: 20 bytes
// become 3 words. The memory starts zeroed, so a field nobody writes reads as 0 or null. Growing
// blocks_ moves the owners but not the memory, so addresses stay valid for the life of the world.
unsigned char* World::NewBlock(std::size_t size) {
  std::size_t words = (size + 7) / 8;
  blocks_.push_back(std::unique_ptr<std::uint64_t[]>(new std::uint64_t[words]()));
  return reinterpret_cast<unsigned char*>(blocks_.back().get());
}

// Makes the record and block and registers both before the kind's fields are filled. An empty id
// makes a form that Form() cannot find; it gets a name such as "#3" for the third form, which
// callers replace with a more telling one.
FormRecord* World::NewForm(const std::string& id, FormKind kind, std::uint8_t type) {
  if (!id.empty() && formsById_.count(id)) throw std::runtime_error("two forms \"" + id + "\"");
  forms_.push_back(std::make_unique<FormRecord>());
  FormRecord* form = forms_.back().get();
  form->id = id;
  if (id.empty()) form->id.append(1, '#').append(std::to_string(forms_.size()));
  form->kind = kind;
  form->block = NewBlock(layout::kFormBlockSize);
  // A provisional number from the running counter; FillForm overwrites it when the entry has
  // "formID".
  form->formId = nextFormId_++;
  PutTable(form->block, WorldClass::kForm);
  Put(form->block, layout::kFormId, form->formId);
  Put(form->block, layout::kFormType, type);
  formAt_[form->block] = form;
  if (!id.empty()) formsById_[id] = form;
  return form;
}

// Made with an empty id and renamed afterwards, so keywords stay out of formsById_ and cannot
// clash with a declared form. One name yields one record, which lets keyword sets compare by
// pointer.
FormRecord* World::Keyword(const std::string& name) {
  auto found = keywords_.find(name);
  if (found != keywords_.end()) return found->second;
  FormRecord* keyword = NewForm("", FormKind::kKeyword, layout::kTypeKeyword);
  keyword->id = "keyword:" + name;
  keyword->name = name;
  keywords_[name] = keyword;
  return keyword;
}

// Finds or makes an actor value. A text, or an object with only an id, refers to an existing one
// or makes it: the text also serves as its display name, the bare object leaves it without one. An
// object with "name" is a declaration and must come before any other use of that id.
FormRecord* World::ActorValue(const Json& value) {
  std::string id;
  std::optional<std::string> name;
  if (value.is_string()) {
    id = value.get<std::string>();
    name = id;
  } else if (value.is_object()) {
    id = IdOf(value, "actor value");
    name = OptionalText(value, "name");
    // An earlier mention has already made the record, possibly under another name, so a late name
    // is rejected instead of silently ignored.
    if (value.contains("name") && actorValues_.count(id))
      throw std::runtime_error("actor value \"" + id + "\" declared twice");
  } else {
    throw std::runtime_error("an actor value is an id or {\"id\", \"name\"}: " + value.dump());
  }
  auto found = actorValues_.find(id);
  if (found != actorValues_.end()) return found->second;
  FormRecord* av = NewForm("", FormKind::kActorValue, layout::kTypeActorValue);
  av->id = "av:" + id;
  av->name = name;
  actorValues_[id] = av;
  return av;
}

// Resolves a member that names a form. Null gives null, a text is the id of a made or pending
// form, and an object declares the form in place. The result has the requested kind in every case,
// since callers write its block at an offset meant for that kind.
FormRecord* World::FormRef(const Json& value, FormKind kind, const std::string& context) {
  if (value.is_null()) return nullptr;
  if (value.is_string()) {
    FormRecord* form = Form(value.get<std::string>());
    // Forms of the same event may be named before they are declared.
    if (!form) form = MakePendingForm(value.get<std::string>());
    if (!form) throw std::runtime_error(context + ": no form \"" + value.get<std::string>() + "\"");
    if (form->kind != kind)
      throw std::runtime_error(context + ": \"" + form->id + "\" is not a " + KindText(kind));
    return form;
  }
  // An inline form of the kind the context wants.
  Json entry = value;
  // The context's kind replaces whatever the entry says, on a copy, so the description itself is
  // unchanged.
  entry["kind"] = KindText(kind);
  // Without an id the form is called after its place, such as "gun.ammo", and cannot be looked up
  // by that name. With an id it is registered like a declared form. In neither case does it join
  // pendingItems_, so an item declared in place gets no reference of its own.
  if (!entry.contains("id")) {
    FormRecord* form = NewForm("", kind, KindByName(KindText(kind)).type);
    // Set before FillForm, because the labels of effects, instances and nested forms are built
    // from this id.
    form->id = context;
    FillForm(form, entry);
    return form;
  }
  return AddForm(entry);
}

// Builds a game list of plain pointers. Three pointers give a 24-byte entry array and a count of
// 3; none gives a null entries pointer and a count of 0, which still differs from having no list.
unsigned char* World::NewList(const std::vector<unsigned char*>& pointers) {
  unsigned char* list = NewBlock(layout::kListSize);
  if (!pointers.empty()) {
    unsigned char* entries = NewBlock(pointers.size() * 8);
    for (std::size_t i = 0; i < pointers.size(); ++i) PutPointer(entries, i * 8, pointers[i]);
    PutPointer(list, layout::kListEntries, entries);
  }
  Put(list, layout::kListCount, static_cast<std::uint32_t>(pointers.size()));
  return list;
}

// Like NewList, but each entry holds a pointer at its start and a number 8 bytes in. With 16-byte
// entries the second pair lies at 16 and 24, and the last 4 bytes of each entry stay zero.
unsigned char* World::NewPairList(const Pairs& pairs, std::size_t entrySize) {
  unsigned char* list = NewBlock(layout::kListSize);
  if (!pairs.empty()) {
    unsigned char* entries = NewBlock(pairs.size() * entrySize);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      PutPointer(entries, i * entrySize, pairs[i].first);
      Put(entries, i * entrySize + 8, pairs[i].second);
    }
    PutPointer(list, layout::kListEntries, entries);
  }
  Put(list, layout::kListCount, static_cast<std::uint32_t>(pairs.size()));
  return list;
}

// Builds instance data for a form's default instance or for an extra list. The optional fields
// stay unset when the entry lacks them, so a reader can tell "no value of its own" from zero.
// `ammo` is the inherited ammunition, null for armor.
InstanceRecord* World::NewInstance(const std::string& label, const Json& entry, FormRecord* ammo) {
  CheckMembers(entry,
               {"weight", "ammo", "modifiers", "enchantments", "damage", "resist", "rateOfFire",
                "range", "accuracy", "fullHealth", "references"},
               label);
  instances_.push_back(std::make_unique<InstanceRecord>());
  InstanceRecord* instance = instances_.back().get();
  instance->label = label;
  instance->block = NewBlock(layout::kInstanceBlockSize);
  PutTable(instance->block, WorldClass::kInstanceData);
  instance->weight = OptionalFloat(entry, "weight");
  instance->rateOfFire = OptionalFloat(entry, "rateOfFire");
  instance->range = OptionalFloat(entry, "range");
  instance->accuracy = OptionalFloat(entry, "accuracy");
  if (entry.contains("fullHealth"))
    instance->fullHealth = ReadInt32(entry["fullHealth"], "fullHealth");
  instance->damage = DamageList(entry, "damage");
  instance->resist = DamageList(entry, "resist");
  if (entry.contains("references"))
    instance->heldReferences =
        static_cast<std::uint32_t>(ReadNumber(entry["references"], "references"));
  // The record keeps the starting count while the block's counter is the one that changes, so the
  // two can be compared later.
  Put(instance->block, layout::kInstanceRefCount, instance->heldReferences);
  // An "ammo" member replaces the inherited ammunition, and an explicit null removes it. Leaving
  // the member out keeps what the caller passed.
  if (entry.contains("ammo")) ammo = FormRef(entry["ammo"], FormKind::kAmmo, label + ".ammo");
  PutPointer(instance->block, layout::kInstanceAmmo, ammo ? ammo->block : nullptr);
  // Absent or null leaves the list pointer null; [] writes a list with count 0. Both cases can be
  // described.
  if (entry.contains("modifiers") && !entry["modifiers"].is_null()) {
    Pairs modifiers;
    for (const Json& modifier : entry["modifiers"]) {
      unsigned char* actorValue = ActorValue(Needed(modifier, "av", "modifiers"))->block;
      auto amount =
          static_cast<std::uint32_t>(ReadNumber(Needed(modifier, "amount", "modifiers"), "amount"));
      modifiers.emplace_back(actorValue, amount);
    }
    PutPointer(instance->block, layout::kInstanceModifiers,
               NewPairList(modifiers, layout::kModifierEntrySize));
  }
  instanceAt_[instance->block] = instance;
  // The same distinction holds here: without this entry EnchantmentListOf answers null, while []
  // makes it answer an empty list.
  if (entry.contains("enchantments") && !entry["enchantments"].is_null()) {
    std::vector<unsigned char*> enchantments;
    std::size_t n = 0;
    for (const Json& item : entry["enchantments"])
      enchantments.push_back(FormRef(item, FormKind::kEnchantment,
                                     label + ".enchantments[" + std::to_string(n++) + "]")
                                 ->block);
    // Slot 7 answers this list; the world keeps it beside the block.
    enchantmentLists_[instance] = NewList(enchantments);
  }
  return instance;
}

// Builds one effect and, unless "setting" is null, its setting. The magnitude is kept three times,
// for the block and for two separate answers, each defaulting to the stored one. With magnitude
// 10, getMagnitude 12 and calc.magnitude 15, the block holds 10 and the record answers 12 and 15;
// with magnitude 10 alone all three are 10.
EffectRecord* World::NewEffect(FormRecord* owner, std::size_t index, const Json& entry) {
  std::string label = owner->id + ".effects[" + std::to_string(index) + "]";
  CheckMembers(entry,
               {"magnitude", "duration", "conditions", "name", "description", "getMagnitude",
                "calc", "setting"},
               label);
  effects_.push_back(std::make_unique<EffectRecord>());
  EffectRecord* effect = effects_.back().get();
  effect->label = label;
  effect->owner = owner;
  effect->block = NewBlock(layout::kEffectBlockSize);
  effect->storedMagnitude = entry.contains("magnitude") ? ReadFloat(entry["magnitude"]) : 0.0f;
  effect->getMagnitude =
      entry.contains("getMagnitude") ? ReadFloat(entry["getMagnitude"]) : effect->storedMagnitude;
  effect->calcMagnitude = effect->storedMagnitude;
  effect->calcDuration = entry.contains("duration") ? ReadFloat(entry["duration"]) : 0.0f;
  // Each member of "calc" overrides separately, so giving just a duration keeps the stored
  // magnitude.
  if (entry.contains("calc")) {
    const Json& calc = entry["calc"];
    if (calc.contains("magnitude")) effect->calcMagnitude = ReadFloat(calc["magnitude"]);
    if (calc.contains("duration")) effect->calcDuration = ReadFloat(calc["duration"]);
  }
  effect->conditionsHold = entry.value("conditions", true);
  effect->name = OptionalText(entry, "name");
  effect->description = OptionalText(entry, "description");
  Put(effect->block, layout::kEffectMagnitude, effect->storedMagnitude);
  // The key is the address of the conditions inside the block, and the value points into the
  // record. The record is held by unique_ptr, so the pointer survives growth of effects_.
  conditionsAt_[effect->block + layout::kEffectConditions] = &effect->conditionsHold;
  // Without a "setting" member an effect has a plain one; null means none.
  Json setting = entry.contains("setting") ? entry["setting"] : Json::object();
  if (!setting.is_null()) {
    CheckMembers(setting, {"flags", "archetype", "av", "conditions"}, label + ".setting");
    settings_.push_back(std::make_unique<EffectSettingRecord>());
    EffectSettingRecord* record = settings_.back().get();
    record->block = NewBlock(layout::kSettingBlockSize);
    record->conditionsHold = setting.value("conditions", true);
    Put(record->block, layout::kSettingFlags,
        static_cast<std::uint32_t>(setting.contains("flags") ? ReadNumber(setting["flags"], "flags")
                                                             : 0));
    Put(record->block, layout::kSettingArchetype,
        static_cast<std::uint32_t>(
            setting.contains("archetype") ? ReadNumber(setting["archetype"], "archetype") : 0));
    if (setting.contains("av") && !setting["av"].is_null())
      PutPointer(record->block, layout::kSettingActorValue, ActorValue(setting["av"])->block);
    // The setting's conditions are registered under their own address, apart from the effect's, so
    // one can hold while the other fails.
    conditionsAt_[record->block + layout::kSettingConditions] = &record->conditionsHold;
    effect->setting = record;
    PutPointer(effect->block, layout::kEffectSetting, record->block);
  }
  effectAt_[effect->block] = effect;
  return effect;
}

// Shared by aid items and enchantments, which pass their own offsets. The effects are all made
// first, since the pointer array is sized from their number. With no effects the array pointer
// stays null and the count is written as 0.
void World::SetEffectList(FormRecord* form, std::size_t entriesAt, std::size_t countAt,
                          const Json& effects) {
  std::size_t index = 0;
  for (const Json& entry : effects) form->effects.push_back(NewEffect(form, index++, entry));
  if (!form->effects.empty()) {
    unsigned char* entries = NewBlock(form->effects.size() * 8);
    for (std::size_t i = 0; i < form->effects.size(); ++i)
      PutPointer(entries, i * 8, form->effects[i]->block);
    PutPointer(form->block, entriesAt, entries);
  }
  Put(form->block, countAt, static_cast<std::uint32_t>(form->effects.size()));
}

// Makes a declared form on demand, either when another form names it or when Add reaches it in
// order. It answers null for an id already made, which is how Add's pass skips such forms.
FormRecord* World::MakePendingForm(const std::string& id) {
  auto pending = pendingForms_.find(id);
  if (pending == pendingForms_.end()) return nullptr;
  const Json* entry = pending->second;
  // Erased before AddForm, whose nested FormRef calls may come back here, so one entry cannot be
  // built twice.
  pendingForms_.erase(pending);
  FormRecord* form = AddForm(*entry);
  // The entry is kept because its "extra" and "refCount" are needed later for the reference. It
  // points into the forms array held by Add and is valid just for that call. Declared ammunition
  // first named by a weapon is queued ahead of that weapon.
  if (IsItem(form->kind)) pendingItems_.emplace_back(form, entry);
  return form;
}

// An entry without "kind" is an "other" item.
FormRecord* World::AddForm(const Json& entry) {
  std::string id = IdOf(entry, "a form");
  const KindName& kind = KindByName(entry.value("kind", std::string("other")));
  std::uint8_t type = kind.type;
  // Changes the type byte in the block but not the record's kind. A "misc" entry with type 99
  // shows the game 99 while its fields are still laid out as a misc item.
  if (entry.contains("type")) type = static_cast<std::uint8_t>(ReadNumber(entry["type"], "type"));
  FormRecord* form = NewForm(id, kind.kind, type);
  FillForm(form, entry);
  return form;
}

// Checks the entry's members and writes the fields of the form's kind. What the game reads
// directly goes into the block; what its functions answer stays in the record, found through maps
// keyed by component addresses inside the block.
void World::FillForm(FormRecord* form, const Json& entry) {
  std::set<std::string> allowed = MembersOf(form->kind);
  for (const char* common : {"id", "kind", "type", "formID", "value", "weight"})
    allowed.insert(common);
  // Accepted here so that the check passes, but used by Add when it places the item.
  if (IsItem(form->kind))
    for (const char* reference : {"extra", "refCount"}) allowed.insert(reference);
  CheckMembers(entry, allowed, "form \"" + form->id + "\"");

  unsigned char* block = form->block;
  if (entry.contains("formID")) {
    // Record and block must carry the same number, so both are updated.
    form->formId = static_cast<std::uint32_t>(ReadNumber(entry["formID"], "formID"));
    Put(block, layout::kFormId, form->formId);
  }
  if (entry.contains("value")) form->value = ReadInt32(entry["value"], "value");
  if (entry.contains("weight")) form->weight = ReadFloat(entry["weight"]);
  for (const Json& keyword : entry.value("keywords", Json::array()))
    form->keywords.insert(Keyword(keyword.get<std::string>()));

  switch (form->kind) {
    case FormKind::kBook: {
      std::uint8_t flags = 0;
      if (entry.contains("flags"))
        flags = static_cast<std::uint8_t>(ReadNumber(entry["flags"], "flags"));
      // "read" and "skill" add bits to "flags": flags 1 with read true gives 0x09. Setting them to
      // false does not clear a bit already in "flags".
      if (entry.value("read", false)) flags |= 0x08;
      if (entry.value("skill", false)) flags |= 0x10;
      Put(block, layout::kBookValue, form->value);
      Put(block, layout::kBookFlags, flags);
      form->description = OptionalText(entry, "description");
      // One address serves two maps: the first leads to the text, the second to the book that owns
      // it.
      descriptionAt_[block + layout::kBookDescription] = &form->description;
      bookByDescription_[block + layout::kBookDescription] = form;
      break;
    }
    case FormKind::kNote:
      Put(block, layout::kNoteValue, form->value);
      Put(block, layout::kNoteHolotapeKind,
          static_cast<std::uint8_t>(ReadNumber(entry.value("holotapeKind", Json(0)))));
      break;
    case FormKind::kMisc: {
      Put(block, layout::kMiscValue, form->value);
      // Without components the pointer stays null, whereas [] gives a list with count 0.
      if (!entry.contains("components") || entry["components"].is_null()) break;
      Pairs components;
      for (const Json& item : entry["components"]) {
        // The index is the number of entries so far, so an unnamed component in the first place of
        // "junk1" is called "junk1.components[0]".
        std::string label = form->id + ".components[" + std::to_string(components.size()) + "]";
        FormRecord* component = nullptr;
        if (item.contains("component")) {
          component = FormRef(item["component"], FormKind::kComponent, label);
        } else {
          // The short form puts "name" and "tagged" beside "quantity". They are copied into an
          // object of their own, because FillForm would reject "quantity" as a member of a
          // component.
          Json inline_ = Json::object();
          for (const char* member : {"name", "tagged"})
            if (item.contains(member)) inline_[member] = item[member];
          component = FormRef(inline_, FormKind::kComponent, label);
        }
        auto quantity =
            static_cast<std::uint32_t>(ReadNumber(item.value("quantity", Json(1)), "quantity"));
        components.emplace_back(component->block, quantity);
      }
      PutPointer(block, layout::kMiscComponents,
                 NewPairList(components, layout::kComponentEntrySize));
      break;
    }
    case FormKind::kAmmo:
      Put(block, layout::kAmmoValue, form->value);
      // The keyword list is called through its own table and receives its own address, not the
      // form's. The map entry beside it leads back from that address to the form.
      PutTable(block + layout::kAmmoKeywords, WorldClass::kKeywordList);
      keywordListAt_[block + layout::kAmmoKeywords] = form;
      form->name = entry.value("shortName", form->id);
      form->junk = entry.value("junk", false);
      // This field gets no table: its address is passed to the game as it is, and serves here as
      // the key.
      shortNameAt_[block + layout::kAmmoShortName] = form;
      break;
    case FormKind::kAid:
      Put(block, layout::kAidValue, form->value);
      PutTable(block + layout::kAidKeywords, WorldClass::kKeywordList);
      keywordListAt_[block + layout::kAidKeywords] = form;
      SetEffectList(form, layout::kAidEffects, layout::kAidEffectCount,
                    entry.value("effects", Json::array()));
      form->description = OptionalText(entry, "description");
      descriptionAt_[block + layout::kAidDescription] = &form->description;
      break;
    case FormKind::kArmor: {
      PutTable(block + layout::kArmorKeywords, WorldClass::kKeywordList);
      keywordListAt_[block + layout::kArmorKeywords] = form;
      if (entry.contains("enchantment")) {
        FormRecord* enchantment =
            FormRef(entry["enchantment"], FormKind::kEnchantment, form->id + ".enchantment");
        PutPointer(block, layout::kArmorEnchantment, enchantment ? enchantment->block : nullptr);
      }
      if (entry.contains("fullHealth"))
        form->fullHealth = ReadInt32(entry["fullHealth"], "fullHealth");
      form->resist = DamageList(entry, "resist");
      // An absent "instance" still gives the armor a default instance with nothing overridden;
      // null gives none. Weapons follow the same rule.
      Json instance = entry.contains("instance") ? entry["instance"] : Json::object();
      if (!instance.is_null())
        form->defaultInstance = NewInstance(form->id + ".instance", instance, nullptr);
      break;
    }
    case FormKind::kWeapon: {
      FormRecord* ammo = nullptr;
      if (entry.contains("ammo"))
        ammo = FormRef(entry["ammo"], FormKind::kAmmo, form->id + ".ammo");
      // The ammunition is resolved before the instance is made, which inherits it, and
      // NewExtraList later reads it back from this field for a stack of the weapon.
      PutPointer(block, layout::kWeaponAmmo, ammo ? ammo->block : nullptr);
      Put(block, layout::kWeaponType,
          static_cast<std::uint8_t>(ReadNumber(entry.value("weaponType", Json(9)), "weaponType")));
      form->damage = DamageList(entry, "damage");
      form->rateOfFire = entry.contains("rateOfFire") ? ReadFloat(entry["rateOfFire"]) : 0.0f;
      form->range = entry.contains("range") ? ReadFloat(entry["range"]) : 0.0f;
      form->accuracy = entry.contains("accuracy") ? ReadFloat(entry["accuracy"]) : 0.0f;
      form->attackSpeed =
          static_cast<std::uint32_t>(ReadNumber(entry.value("speed", Json(0)), "speed"));
      Json instance = entry.contains("instance") ? entry["instance"] : Json::object();
      if (!instance.is_null())
        form->defaultInstance = NewInstance(form->id + ".instance", instance, ammo);
      break;
    }
    case FormKind::kComponent:
      // An absent name falls back to the id, while an explicit null leaves the component without a
      // display name.
      form->name = entry.contains("name") ? OptionalText(entry, "name") : form->id;
      form->tagged = entry.value("tagged", false);
      PutTable(block + layout::kComponentFullName, WorldClass::kFullName);
      fullNameAt_[block + layout::kComponentFullName] = form;
      break;
    case FormKind::kObjectMod:
      form->description = OptionalText(entry, "description");
      descriptionAt_[block + layout::kModDescription] = &form->description;
      break;
    case FormKind::kEnchantment:
      SetEffectList(form, layout::kEnchantmentEffects, layout::kEnchantmentEffectCount,
                    entry.value("effects", Json::array()));
      break;
    // Keys, "other" items and keywords have no fields of their own in the block; their value and
    // weight are kept in the record.
    default:
      break;
  }
}

// Builds the extra data of a reference or of a stack. Count, quest and instance become blocks of
// their own, null when absent; the remaining members are kept in the record as answers.
ExtraListRecord* World::NewExtraList(const std::string& label, const Json& entry,
                                     const FormRecord* base) {
  CheckMembers(entry,
               {"count", "quest", "instance", "charge", "health", "mod", "enchantment", "value"},
               label);
  lists_.push_back(std::make_unique<ExtraListRecord>());
  ExtraListRecord* list = lists_.back().get();
  list->label = label;
  list->block = NewBlock(layout::kExtraListBlockSize);
  if (entry.contains("count")) {
    std::int64_t count = static_cast<std::int64_t>(ReadNumber(entry["count"], "count"));
    // Both signed and unsigned spellings of 16 bits are accepted. The field is signed, so 65535 is
    // stored as -1 and 40000 as -25536.
    if (count < -32768 || count > 65535)
      throw std::runtime_error(label + ": a count extra holds 16 bits");
    list->countExtra = NewBlock(layout::kExtraBlockSize);
    Put(list->countExtra, layout::kExtraCountValue,
        static_cast<std::int16_t>(static_cast<std::uint16_t>(count)));
  }
  // The block is left zeroed: its presence is what says "quest".
  if (entry.value("quest", false)) list->questExtra = NewBlock(layout::kExtraBlockSize);
  if (entry.contains("instance") && !entry["instance"].is_null()) {
    list->instanceExtra = NewBlock(layout::kExtraBlockSize);
    // A stack's instance data starts from its weapon's ammunition.
    FormRecord* ammo = nullptr;
    // The weapon's block holds the ammunition's address, which FormAt turns back into a record. A
    // weapon without ammunition yields null, and NewInstance then writes a null pointer unless the
    // entry names its own.
    if (base && base->kind == FormKind::kWeapon)
      ammo = FormAt(GetPointer(base->block, layout::kWeaponAmmo));
    list->instance = NewInstance(label + ".instance", entry["instance"], ammo);
    instanceOfExtra_[list->instanceExtra] = list->instance;
  }
  list->charge = OptionalFloat(entry, "charge");
  list->health = OptionalFloat(entry, "health");
  if (entry.contains("mod"))
    list->mod = FormRef(entry["mod"], FormKind::kObjectMod, label + ".mod");
  if (entry.contains("enchantment"))
    list->enchantment =
        FormRef(entry["enchantment"], FormKind::kEnchantment, label + ".enchantment");
  if (entry.contains("value")) list->value = ReadInt32(entry["value"], "value");
  listAt_[list->block] = list;
  return list;
}

// Reference ids live in a map of their own, so a reference may share its id with a form, as items
// placed by Add do. `base` may be null, which leaves the base form pointer null.
ReferenceRecord* World::AddReference(const std::string& id, FormRecord* base, const Json& entry) {
  if (referencesById_.count(id)) throw std::runtime_error("two references \"" + id + "\"");
  references_.push_back(std::make_unique<ReferenceRecord>());
  ReferenceRecord* reference = references_.back().get();
  reference->id = id;
  reference->block = NewBlock(layout::kRefBlockSize);
  reference->base = base;
  reference->handle = nextHandle_++;
  // The counted part starts inside the block and has its own table. Its address, not the block's,
  // is what a release through that part passes, hence the key in referenceByPart_.
  PutTable(reference->block + layout::kRefCountedPart, WorldClass::kRefCounted);
  Put(reference->block, layout::kRefCount,
      static_cast<std::uint32_t>(ReadNumber(entry.value("refCount", Json(1)), "refCount")));
  PutPointer(reference->block, layout::kRefBaseForm, base ? base->block : nullptr);
  // Absent "extra" still gives the reference an empty list; null gives it no list, and the pointer
  // stays null.
  Json extra = entry.contains("extra") ? entry["extra"] : Json::object();
  if (!extra.is_null()) {
    reference->extra = NewExtraList(id + ".extra", extra, base);
    PutPointer(reference->block, layout::kRefExtraList, reference->extra->block);
  }
  referencesById_[id] = reference;
  referenceByPart_[reference->block + layout::kRefCountedPart] = reference;
  return reference;
}

// Changes just the members present, so a later event can update one weight and keep the rest. Item
// counts merge as well: a named form's count is overwritten, and forms not named keep theirs.
void World::SetPlayer(const Json& entry) {
  CheckMembers(entry, {"inventoryWeight", "carryWeight", "items", "field0xD80"}, "player");
  if (entry.contains("inventoryWeight"))
    player_.inventoryWeight = ReadFloat(entry["inventoryWeight"]);
  if (entry.contains("carryWeight")) player_.carryWeight = ReadFloat(entry["carryWeight"]);
  if (entry.contains("field0xD80"))
    Put(PlayerBlock(), layout::kPlayerField0xD80, ReadNumber(entry["field0xD80"], "field0xD80"));
  if (entry.contains("items")) {
    for (auto it = entry["items"].begin(); it != entry["items"].end(); ++it) {
      FormRecord* form = Form(it.key());
      if (!form) throw std::runtime_error("player.items: no form \"" + it.key() + "\"");
      player_.items[form] = ReadInt32(it.value(), "items." + it.key());
    }
  }
}

// Runs once per World, though Add may be called many times. The globals are linked last because
// the blocks they point at must exist by then, and the default speed names are in place before a
// description overrides some of them.
void World::MakeSingletons() {
  if (singletons_) return;
  singletons_ = true;
  viewCaster_ = NewBlock(0x40);
  favoritesManager_ = NewBlock(0x40);
  actorValueCollection_ = NewBlock(layout::kCollectionBlockSize);
  speedNames_ = {{0, "Very Slow"}, {1, "Slow"}, {2, "Medium"}, {3, "Fast"}, {4, "Very Fast"}};
  LinkWorldGlobals(*this);
}

// Applies one description in dependency order: actor values, then forms, then references, then the
// player. It is not undone on failure, so after a throw the world keeps whatever was made up to
// that point.
void World::Add(const Json& description) {
  CheckMembers(description,
               {"do", "forms", "references", "player", "actorValues", "specialActorValue",
                "speedNames", "batteryCapacity", "trace"},
               "world");
  MakeSingletons();
  if (description.contains("trace")) trace = description["trace"].get<bool>();
  // Declared ahead of everything that can mention them. An effect or modifier naming the id first
  // would create it, and the named declaration would then throw.
  for (const Json& av : description.value("actorValues", Json::array())) ActorValue(av);
  // The first Add always fills the collection's field, with an actor value called "special" if
  // none is given. Later ones change it just when the description names another.
  if (description.contains("specialActorValue") || !specialSet_) {
    FormRecord* special = ActorValue(description.value("specialActorValue", Json("special")));
    PutPointer(actorValueCollection_, layout::kCollectionSpecialValue, special->block);
    specialSet_ = true;
  }
  if (description.contains("speedNames"))
    for (auto it = description["speedNames"].begin(); it != description["speedNames"].end(); ++it)
      speedNames_[static_cast<std::uint32_t>(ReadNumber(Json(it.key()), "speedNames"))] =
          it.value().get<std::string>();
  if (description.contains("batteryCapacity"))
    SetGameFloat("fNewBatteryCapacity", ReadFloat(description["batteryCapacity"]));

  // Forms first, so that references and items may name any of them.
  const Json forms = description.value("forms", Json::array());
  // A previous Add that threw may have left entries pointing into its own, now destroyed, forms
  // array.
  pendingForms_.clear();
  pendingItems_.clear();
  for (const Json& entry : forms) {
    std::string id = IdOf(entry, "a form");
    // Checked against earlier events and against this one before any form of this event is made.
    if (formsById_.count(id) || pendingForms_.count(id))
      throw std::runtime_error("two forms \"" + id + "\"");
    pendingForms_[id] = &entry;
  }
  // In declaration order; a form another one named is made already.
  for (const Json& entry : forms) MakePendingForm(IdOf(entry, "a form"));
  std::vector<std::pair<FormRecord*, const Json*>> items;
  items.swap(pendingItems_);
  // Gathered before items are placed, so that an explicit reference with an item's id takes the
  // place of the automatic one and AddReference does not see that id twice.
  std::set<std::string> explicitIds;
  for (const Json& entry : description.value("references", Json::array()))
    explicitIds.insert(IdOf(entry, "a reference"));
  // Every item lies in the world once, as a reference of its own id.
  for (auto& [form, entry] : items) {
    // The item's own "extra" and "refCount" are then unused; the explicit reference's entry
    // supplies them.
    if (explicitIds.count(form->id)) continue;
    Json reference = Json::object();
    for (const char* member : {"extra", "refCount"})
      if (entry->contains(member)) reference[member] = (*entry)[member];
    AddReference(form->id, form, reference);
  }
  for (const Json& entry : description.value("references", Json::array())) {
    std::string id = IdOf(entry, "a reference");
    CheckMembers(entry, {"id", "base", "extra", "refCount"}, "reference \"" + id + "\"");
    FormRecord* base = nullptr;
    if (entry.contains("base") && !entry["base"].is_null()) {
      base = Form(entry["base"].get<std::string>());
      if (!base)
        throw std::runtime_error("reference \"" + id + "\": no form " + entry["base"].dump());
    }
    AddReference(id, base, entry);
  }
  // Last, because "items" looks its forms up by id and throws on one that is not made yet.
  if (description.contains("player")) SetPlayer(description["player"]);
}

}  // namespace sim

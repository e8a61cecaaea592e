/*
 * Builds the two setting collections as raw memory, with pointers and values put at fixed byte
 * offsets. ResetGameSettings has to run first: it drops the old memory, empties both collections
 * and points their variables at them. SetGameSetting then finds settings with Named, adds them
 * with Append and fills them with SetValue. SettingsState owns the nodes, settings and texts, and
 * they stay in place until the next reset.
 */
#include "translator/game_settings.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/block_io.h"
#include "reading/members.h"
#include "translator/game_pointer.h"

namespace sim {
namespace {

// The first-node pointer ends at 0x128, inside the collection's 0x130 bytes. A node is two 8-byte
// pointers, and a setting is three 8-byte words of which the first is left zero here.
constexpr std::size_t kFirstNode = 0x120;
constexpr std::size_t kCollectionSize = 0x130;
constexpr std::size_t kNodeSetting = 0x00;
constexpr std::size_t kNodeNext = 0x08;
constexpr std::size_t kNodeSize = 0x10;
constexpr std::size_t kSettingValue = 0x08;
constexpr std::size_t kSettingName = 0x10;
constexpr std::size_t kSettingSize = 0x18;

// `global` may point at this object's own `own` member, so a copied or moved Collection would
// still refer to the old one. The two live in the static state and stay put.
struct Collection {
  const char* variable;
  // Storage for the variable when the image has none of that name.
  void* own = nullptr;
  // The variable in use, in the image or `own`; null until the first reset.
  void** global = nullptr;
  alignas(16) unsigned char object[kCollectionSize] = {};
  // The list's tail, null while the list is empty; it saves Append a walk.
  unsigned char* lastNode = nullptr;
};

struct SettingsState {
  bool started = false;
  Collection ini{"g_iniSettings"};
  Collection prefs{"g_iniPrefSettings"};
  std::deque<std::unique_ptr<unsigned char[]>> blocks;  // nodes and settings
  // A deque does not move its elements when it grows at the end. That keeps c_str() pointers valid
  // even for short texts, whose characters may lie inside the string object itself.
  std::deque<std::string> texts;                        // names and text values
};

SettingsState& State() {
  static SettingsState state;
  return state;
}

// make_unique zeroes the array, so a new setting starts with a null name and a zero value.
unsigned char* NewBlock(std::size_t size) {
  State().blocks.push_back(std::make_unique<unsigned char[]>(size));
  return State().blocks.back().get();
}

// Texts pile up until the reset. An address read before a value was replaced thus still points at
// the old text.
const char* Keep(const std::string& text) {
  State().texts.push_back(text);
  return State().texts.back().c_str();
}

// `setting` may be null, which makes a node without a setting. New nodes go to the end, so the
// list keeps the order of the events.
void Append(Collection& collection, unsigned char* setting) {
  unsigned char* node = NewBlock(kNodeSize);
  PutPointer(node, kNodeSetting, setting);
  PutPointer(node, kNodeNext, nullptr);
  if (collection.lastNode)
    PutPointer(collection.lastNode, kNodeNext, node);
  else
    PutPointer(collection.object, kFirstNode, node);
  collection.lastNode = node;
}

// The setting the simulator made under that name in the collection, or null.
unsigned char* Named(Collection& collection, const std::string& name) {
  // Starts from the object and not from the variable, so settings are found even while "exists":
  // false has made the variable null.
  for (auto* node = static_cast<const unsigned char*>(GetPointer(collection.object, kFirstNode));
       node; node = static_cast<const unsigned char*>(GetPointer(node, kNodeNext))) {
    auto* setting = const_cast<unsigned char*>(
        static_cast<const unsigned char*>(GetPointer(node, kNodeSetting)));
    // Nodes without a setting and settings without a name are legal here and are passed over. The
    // name must match exactly, letter case included.
    if (!setting) continue;
    auto* own = static_cast<const char*>(GetPointer(setting, kSettingName));
    if (own && name == own) return setting;
  }
  return nullptr;
}

// The JSON type picks the form: 1.0 is stored as a float, 1 as a 64-bit integer, a text as the
// address of a kept copy. Nothing in the setting records which form was used.
void SetValue(unsigned char* setting, const Json& value) {
  if (value.is_string())
    PutPointer(setting, kSettingValue, Keep(value.get<std::string>()));
  else if (value.is_null())
    PutPointer(setting, kSettingValue, nullptr);
  else if (value.is_number_float())
    Put<float>(setting, kSettingValue, value.get<float>());
  else
    Put<std::uint64_t>(setting, kSettingValue, ReadNumber(value));
}

}  // namespace

void ResetGameSettings() {
  SettingsState& state = State();
  // Frees what the old lists point to; the loop below then replaces both collections, so no stale
  // first or last node remains.
  state.blocks.clear();
  state.texts.clear();
  for (Collection* collection : {&state.ini, &state.prefs}) {
    *collection = Collection{collection->variable};
    // Has to follow the assignment above, which clears `own` and `global`. The lookup is repeated
    // at each reset because the layout may differ by then.
    collection->global = GamePointerVariable(collection->variable, &collection->own);
    *collection->global = collection->object;
  }
  state.started = true;
}

Json SetGameSetting(const Json& event) {
  SettingsState& state = State();
  if (!state.started) throw std::runtime_error("\"game-setting\" needs a game start first");
  // Unknown members are refused, so a misspelt one stops the scenario instead of being ignored.
  // "do" is accepted but not used here.
  for (const auto& [name, value] : event.items())
    if (name != "do" && name != "collection" && name != "name" && name != "value" &&
        name != "node" && name != "exists")
      throw std::runtime_error("\"game-setting\" has no member \"" + name + "\"");
  std::string which = event.value("collection", std::string("ini"));
  if (which != "ini" && which != "prefs")
    throw std::runtime_error("\"collection\" must be \"ini\" or \"prefs\", not \"" + which + "\"");
  Collection& collection = which == "ini" ? state.ini : state.prefs;
  Json record{{"game-setting", which}};
  if (event.contains("exists")) {
    // Only the variable changes. The list stays in the object, so true brings back the earlier
    // settings, and settings can be added meanwhile.
    bool exists = event["exists"].get<bool>();
    *collection.global = exists ? collection.object : nullptr;
    record["exists"] = exists;
  }
  // A name alone implies "setting". Without name or node the text is empty and no node is touched,
  // which lets {"exists": false} stand by itself.
  std::string node = event.value("node", std::string(event.contains("name") ? "setting" : ""));
  if (node == "empty") {
    Append(collection, nullptr);
    record["node"] = "empty";
  } else if (node == "nameless") {
    // Adds a new setting on each such event, since Named cannot find one without a name.
    unsigned char* setting = NewBlock(kSettingSize);
    if (event.contains("value")) SetValue(setting, event["value"]);
    Append(collection, setting);
    record["node"] = "nameless";
  } else if (node == "setting") {
    if (!event.contains("name") || !event["name"].is_string())
      throw std::runtime_error("\"game-setting\" needs a \"name\"");
    std::string name = event["name"].get<std::string>();
    // A second event with the same name changes the setting in place, so its address and its
    // position in the list stay the same.
    unsigned char* setting = Named(collection, name);
    if (!setting) {
      setting = NewBlock(kSettingSize);
      PutPointer(setting, kSettingName, Keep(name));
      Append(collection, setting);
    }
    // Without a value, an existing setting keeps the one it has and a new one stays zero.
    if (event.contains("value")) SetValue(setting, event["value"]);
    record["name"] = name;
    if (event.contains("value")) record["value"] = event["value"];
  } else if (!node.empty()) {
    throw std::runtime_error("\"node\" must be \"setting\", \"empty\" or \"nameless\"");
  }
  return record;
}

}  // namespace sim

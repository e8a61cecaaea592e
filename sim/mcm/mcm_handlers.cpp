// The handlers' own code: MCM's keybind functions as MCM runs them (its own
// records of keybinds, the ids its keybinds.json declares), and a plain
// recorder for the other plugin's functions. Each call is recorded with the
// arguments as the handler received them.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <optional>

#include "engine/report.h"
#include "engine/text.h"
#include "machine/files.h"
#include "mcm/handler_entries.h"
#include "mcm/module_state.h"
#include "scaleform/expand.h"
#include "scaleform/movie.h"
#include "scaleform/value_io.h"

namespace sim {
namespace {

// Only read for the transcript record; McmAnswer never looks at this file.
constexpr const char* kPluginSettings = "Data/MCM/Settings/Lanternwick.ini";

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 can be.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The hotkey line of the plugin's settings file as it stands, or null: the
// transcript shows with it that the plugin wrote before MCM's handler ran.
Json SettingsFileHotkey() {
  auto text = ReadFile(kPluginSettings);
  if (!text) return nullptr;
  // The first line with the key wins, whatever section it stands in.
  for (const std::string& line : SplitLines(*text)) {
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    // For a key of blanks alone find_last_not_of gives npos, and npos + 1 is 0, so the whole key
    // is erased. Blanks in front of a key stay and keep it from matching.
    key.erase(key.find_last_not_of(" \t") + 1);
    if (Lower(key) == "iquickusehotkey") {
      std::string value = line.substr(eq + 1);
      // "iQuickUseHotkey = 71" leaves "71". A value of blanks alone becomes an empty string, which
      // the transcript still tells apart from null.
      value.erase(0, value.find_first_not_of(" \t"));
      return value;
    }
  }
  return nullptr;
}

// MCM reads Config/<mod>/keybinds.json; a file it cannot read declares nothing.
// Folder names are matched without regard to case, as Windows does.
std::optional<std::string> KeybindsFile(const std::string& modName) {
  // With an error code passed in, a missing Config folder gives an empty range instead of an
  // exception, so the mod simply has no keybinds.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("Data/MCM/Config", error)) {
    if (Lower(entry.path().filename().string()) != Lower(modName)) continue;
    // A matching folder without a readable file does not end the search; another folder whose name
    // differs only in case may still have one.
    if (auto text = ReadFile((entry.path() / "keybinds.json").string())) return text;
  }
  return std::nullopt;
}

// Tells whether the mod's keybinds.json holds this id, without regard to case. The file must be
// well formed as a whole; its modName has to be a string but is not compared with the folder's
// name.
bool Declared(const std::string& modName, const std::string& id) {
  auto text = KeybindsFile(modName);
  if (!text) return false;
  // Parsing without exceptions gives a discarded value for bad JSON, which then fails the
  // is_object test below.
  Json file = Json::parse(*text, nullptr, false);
  if (!file.is_object() || !file.contains("modName") || !file["modName"].is_string() ||
      !file.contains("keybinds") || !file["keybinds"].is_array())
    return false;
  // The loop runs on after a match, because a malformed entry further down still makes the whole
  // file declare nothing.
  bool found = false;
  for (const Json& keybind : file["keybinds"]) {
    // Every entry's id and desc are read as strings: one missing breaks the file.
    if (!keybind.is_object() || !keybind.contains("id") || !keybind["id"].is_string() ||
        !keybind.contains("desc") || !keybind["desc"].is_string())
      return false;
    if (Lower(keybind["id"].get<std::string>()) == Lower(id)) found = true;
  }
  return found;
}

bool IsNumber(const Value& v) {
  return v.kind == Kind::kInt || v.kind == Kind::kUInt || v.kind == Kind::kNumber;
}

// Expects a value that passed IsNumber. An unsigned value above INT32_MAX wraps, so 4294967295
// becomes -1. A double is cut toward zero, so -2147483648.9 still fits; NaN and whatever lies
// outside the range become INT32_MIN, since casting them would be undefined.
std::int32_t NumberOf(const Value& v) {
  if (v.kind == Kind::kInt) return v.integer;
  if (v.kind == Kind::kUInt) return static_cast<std::int32_t>(v.unsignedInteger);
  if (!(v.number > -2147483649.0 && v.number < 2147483648.0)) return INT32_MIN;
  return static_cast<std::int32_t>(v.number);
}

bool IsString(const Value& v) { return v.kind == Kind::kString; }

// Both parts are lowered, so spellings that differ in case share one record; the Keybind stored
// under the key keeps the caller's spelling.
std::pair<std::string, std::string> KeyOf(const std::string& mod, const std::string& id) {
  return {Lower(mod), Lower(id)};
}

// MCM's answer for one call of its keybind functions.
Value McmAnswer(Movie& movie, const std::string& key, const std::vector<Value>& a) {
  auto& keybinds = Modules().keybinds;
  if (key == "GetKeybind") {
    if (a.size() < 2 || !IsString(a[0]) || !IsString(a[1])) return Value::Null();
    // An id without a record still gets an object, filled from a default Keybind; only wrong
    // arguments are answered with null.
    Keybind bound;
    auto it = keybinds.find(KeyOf(a[0].text, a[1].text));
    if (it != keybinds.end()) bound = it->second;
    Node* object = movie.NewNode(Node::Type::kObject);
    object->Set("keycode", Value::Int(bound.keycode));
    object->Set("modifiers", Value::Int(bound.modifiers));
    return Value::Of(object);
  }
  if (key == "SetKeybind" || key == "RemapKeybind") {
    if (a.size() < 4 || !IsString(a[0]) || !IsString(a[1]) || !IsNumber(a[2]) || !IsNumber(a[3]))
      return Value::Bool(false);
    // Checked before the records are touched, so an undeclared id cannot push another keybind off
    // its key.
    if (!Declared(a[0].text, a[1].text)) return Value::Bool(false);
    Keybind wanted{a[0].text, a[1].text, NumberOf(a[2]), NumberOf(a[3])};
    // A key drives one keybind: set refuses a taken key, remap takes it over.
    for (auto it = keybinds.begin(); it != keybinds.end();) {
      // The id's own record is skipped, so giving it the key it already has is not a conflict. Key
      // and modifiers must both match: key 71 with modifiers 0 and key 71 with modifiers 2 live
      // side by side.
      bool other = it->first != KeyOf(wanted.modName, wanted.id);
      if (other && it->second.keycode == wanted.keycode &&
          it->second.modifiers == wanted.modifiers) {
        // Nothing has been erased by then, as only a remap erases, so a refused set leaves the
        // records as they were.
        if (key == "SetKeybind") return Value::Bool(false);
        it = keybinds.erase(it);
      } else {
        ++it;
      }
    }
    // Replaces the id's earlier record if there is one, for set as well as for remap.
    keybinds[KeyOf(wanted.modName, wanted.id)] = wanted;
    return Value::Bool(true);
  }
  if (key == "ClearKeybind") {
    // The kinds of the first two arguments choose the layout: two strings clear by id, two numbers
    // clear by key. The answer is false when there was nothing to clear.
    if (a.size() >= 2 && IsString(a[0]) && IsString(a[1]))
      return Value::Bool(keybinds.erase(KeyOf(a[0].text, a[1].text)) > 0);
    if (a.size() >= 2 && IsNumber(a[0]) && IsNumber(a[1])) {
      bool cleared = false;
      for (auto it = keybinds.begin(); it != keybinds.end();) {
        if (it->second.keycode == NumberOf(a[0]) && it->second.modifiers == NumberOf(a[1])) {
          it = keybinds.erase(it);
          cleared = true;
        } else {
          ++it;
        }
      }
      return Value::Bool(cleared);
    }
    return Value::Bool(false);
  }
  return Value::Undefined();
}

// Compares the call as it arrived with the copy CallModuleFunction took before calling. The record
// and its array must be the same objects, not equal ones, and the arguments must match byte for
// byte. Only the first difference is reported.
void CheckWhatArrived(const PendingCall& call, const FunctionArgsRecord* args) {
  if (args != call.args) return ReportFault("a handler was called with another call record");
  if (args->argCount != call.count || args->args != call.args->args)
    return ReportFault("a handler received another argument count or array than the movie sent");
  for (std::uint32_t i = 0; i < call.count; ++i)
    if (std::memcmp(&args->args[i], &call.sent[i], sizeof(GFxValueRecord)) != 0)
      return ReportFault("argument " + std::to_string(i) +
                         " reached the handler changed from what the movie sent");
}

}  // namespace

// Frees nothing: the instances belong to Modules().instances, and a call here counts as a fault.
void* SIM_GAMECALL ModuleHandlerDestructor(void*, unsigned int) noexcept {
  Guarded("a handler's destructor",
          [] { ReportFault("unexpected call of a native function handler's destructor"); });
  return nullptr;
}

// Runs for the handlers of MCM and of the other classes alike. It finds the instance by address,
// matches it with the pending call, reads the arguments, records them and writes the result
// through the call record. The early returns answer null.
void* SIM_GAMECALL ModuleHandlerInvoke(void* handler, void* rawArgs) noexcept {
  void* answer = nullptr;
  Guarded("a handler's Invoke", [&] {
    const HandlerInstance* instance = InstanceAt(handler);
    if (!instance) return ReportFault("a handler's Invoke called with an object it never made");
    PendingCall* call = Modules().pending;
    if (!call || call->instance != instance)
      return ReportFault("a handler's Invoke called outside a call of its movie");
    // Counted before the checks, so CallModuleFunction can tell a call entry that forwarded twice,
    // or not at all, from one that forwarded once.
    ++call->reached;
    auto* args = static_cast<FunctionArgsRecord*>(rawArgs);
    CheckWhatArrived(*call, args);

    Movie& movie = *instance->movie;
    const HandlerClass& handlerClass = *instance->handlerClass;
    std::vector<Value> values;
    Json expanded = Json::array();
    for (std::uint32_t i = 0; i < args->argCount; ++i) {
      Value value;
      if (!ReadRecord(movie, &args->args[i], &value, "argument " + std::to_string(i))) return;
      expanded.push_back(Expand(value));
      values.push_back(value);
    }
    Json record{{"handler-called", HandlerClassLabel(handlerClass)},
                {"handler", TheMovies().HandlerTag(handler)},
                {"args", expanded}};
    bool mcm = std::strcmp(handlerClass.owner, "MCM") == 0;
    // Read before McmAnswer runs, so the record shows the file as it stood when the call arrived.
    if (mcm) record["settingsFileHotkey"] = SettingsFileHotkey();
    AddRecord(record);

    Value result = mcm ? McmAnswer(movie, handlerClass.key, values) : Value::Undefined();
    // The result is written as the movie's own, and CallModuleFunction releases it after reading
    // it.
    WriteRecord(movie, args->result, result, Owner::kMovie,
                "the result of " + HandlerClassLabel(handlerClass));
    // The counter makes this answer differ from the previous call's, so a call entry that returns
    // something of its own, or an old answer, is noticed by the caller.
    answer = reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x4D430000u + ++Modules().calls));
    call->answer = answer;
  });
  return answer;
}

}  // namespace sim

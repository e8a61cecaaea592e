// The modules' side of the movie: registering their handlers through the
// movie root's CreateFunction entry and calling them as the menu does.
#include <cstring>
#include <map>
#include <stdexcept>

#include "engine/report.h"
#include "machine/modules.h"
#include "mcm/handler_entries.h"
#include "mcm/mcm.h"
#include "mcm/module_state.h"
#include "mcm/read_only_table.h"
#include "scaleform/expand.h"
#include "scaleform/native_call.h"
#include "scaleform/value_accounts.h"
#include "scaleform/value_io.h"

namespace sim {
namespace {

// Must match the owner text that ModuleHandlerInvoke compares against, as both the lookup and
// MCM's answers depend on it.
constexpr const char* kMcm = "MCM";

using CreateFunctionEntry = void*(SIM_GAMECALL*)(void* root, GFxValueRecord* out, void* handler,
                                                 void* userData);
using InvokeEntry = void*(SIM_GAMECALL*)(void* handler, FunctionArgsRecord* args);

// One read-only copy of a class's table per process: [record slot, entries].
void* const* ReadOnlyCopy(const HandlerClass& handlerClass) {
  // Copies are kept by class key and never dropped, since instances go on pointing at them.
  static std::map<std::string, void* const*> copies;
  auto found = copies.find(handlerClass.key);
  if (found != copies.end()) return found->second;
  void* const* table = HandlerClassTable(handlerClass);
  // The word in front of entry 0 is copied along with both entries, so code that looks at
  // table[-1] finds the same there as in the writable table.
  void* words[3] = {table[-1], table[0], table[1]};
  void* const* copy = ReadOnlyTable(words, 3);
  if (!copy) throw std::runtime_error("the system gave no read-only memory for a table");
  copies[handlerClass.key] = copy;
  return copy;
}

// Each instance is allocated on its own, so its record keeps its address while the vector grows.
// That matters because function nodes hold this address and InstanceAt compares it.
HandlerInstance* NewInstance(Movie& movie, const HandlerClass& handlerClass, bool readOnly) {
  auto instance = std::make_unique<HandlerInstance>();
  instance->record.vtable = readOnly ? ReadOnlyCopy(handlerClass) : HandlerClassTable(handlerClass);
  instance->record.refCount = 1;  // the module's own
  instance->handlerClass = &handlerClass;
  instance->movie = &movie;
  Modules().instances.push_back(std::move(instance));
  return Modules().instances.back().get();
}

// Who entry 1 of a table leads to: the class's own module, or the module
// holding what replaced it.
std::string CallEntryOwner(const HandlerClass& handlerClass, const void* const* table) {
  auto entry = reinterpret_cast<std::uintptr_t>(table[kHandlerInvokeSlot]);
  // Still the simulator's own function, so nobody has replaced the entry and the class's owner is
  // the answer.
  if (entry == reinterpret_cast<std::uintptr_t>(&ModuleHandlerInvoke)) return handlerClass.owner;
  std::string module = ModuleNameAt(entry);
  if (module.empty()) return "elsewhere";
  // Drops the extension from the last dot on: "Some.Plugin.dll" becomes "Some.Plugin".
  std::size_t dot = module.find_last_of('.');
  return dot == std::string::npos ? module : module.substr(0, dot);
}

// Several functions of one owner share an object, so a new one is made only for the owner's first
// function.
Node* ObjectOf(Movie& movie, const std::string& owner) {
  Node* object = movie.PluginObject(owner);
  return object ? object : movie.NewPluginObject(owner);
}

// Creates one function through the root's table, checks that it leads back to this instance and
// hangs it on the owner's object. What happened is added to registered either way.
void Register(Movie& movie, HandlerInstance* instance, Json* registered) {
  const HandlerClass& handlerClass = *instance->handlerClass;
  void* root = movie.Root();
  if (!root) throw std::runtime_error("the movie has no root to create functions with");
  // The root's first word points to its table. The entry is read anew for each registration, so a
  // replacement made between two of them is already used for the second.
  auto table = *static_cast<void* const* const*>(root);
  auto createFunction = reinterpret_cast<CreateFunctionEntry>(table[kSlotCreateFunction]);
  GFxValueRecord out{};
  createFunction(root, &out, &instance->record, nullptr);
  Value function;
  // The output record is read only if the value accounts know it; a CreateFunction that left it
  // unwritten counts as having made nothing.
  bool made = Values().At(&out) &&
              ReadRecord(movie, &out, &function,
                         "the function CreateFunction made for " + HandlerClassLabel(handlerClass));
  // Function has been read out of the record by now, so the record can be handed to the movie and
  // released.
  if (Values().At(&out)) {
    Values().SetOwner(&out, Owner::kMovie);
    Values().MovieRelease(&out);
  }
  Json entry{{"function", handlerClass.function},
             {"owner", handlerClass.owner},
             {"class", HandlerClassLabel(handlerClass)},
             {"handler", TheMovies().HandlerTag(&instance->record)}};
  // It is not enough to get some function: its node must hold the address of this very instance's
  // record.
  if (!made || !function.node || function.node->handler != &instance->record) {
    ReportFault("CreateFunction gave no function of " + HandlerClassLabel(handlerClass));
    entry["made"] = false;
  } else {
    function.node->functionName = handlerClass.function;
    // Reached only by functions that passed the check, so CallModuleFunction does not find one
    // whose creation failed.
    ObjectOf(movie, handlerClass.owner)->Set(handlerClass.function, function);
  }
  // Added on failure too, because RegisterModuleHandlers pairs registered[i] with made[i]
  // afterwards.
  registered->push_back(entry);
}

}  // namespace

// Created at first use and shared by registration, calls and the handlers themselves.
ModuleState& Modules() {
  static ModuleState state;
  return state;
}

// Compares addresses only and never reads through the pointer, so an unknown or null handler
// simply gives null.
const HandlerInstance* InstanceAt(const void* handler) {
  for (const auto& instance : Modules().instances)
    if (&instance->record == handler) return instance.get();
  return nullptr;
}

// Forgets the running call, the menu movie and the keybinds. The instances and the call counter
// stay, so handler addresses given out earlier still lead to live objects.
void ResetModules() {
  ModuleState& state = Modules();
  state.pending = nullptr;
  state.mcmMovie = nullptr;
  state.keybinds.clear();
}

Movie* McmMenuMovie() { return Modules().mcmMovie; }

Json RegisterModuleHandlers(Movie& movie, const std::vector<const HandlerClass*>& others,
                            const std::set<std::string>& readOnly) {
  // All instances are made before the first registration, the other classes' ahead of MCM's, and
  // registered in that same order.
  std::vector<HandlerInstance*> made;
  for (const HandlerClass* other : others)
    made.push_back(NewInstance(movie, *other, readOnly.count(other->key) > 0));
  for (std::size_t i = 0; i < kMcmClassCount; ++i)
    made.push_back(
        NewInstance(movie, kHandlerClasses[i], readOnly.count(kHandlerClasses[i].key) > 0));
  Json registered = Json::array();
  for (HandlerInstance* instance : made) Register(movie, instance, &registered);
  // After every registration: which tables the plugin's watcher replaced.
  for (std::size_t i = 0; i < made.size(); ++i)
    registered[i]["callEntry"] = CallEntryOwner(*made[i]->handlerClass, made[i]->record.vtable);
  // Only the address is kept, so the movie must live for as long as keybind calls are made through
  // it.
  Modules().mcmMovie = &movie;
  return registered;
}

// Looks up owner, function, node and instance in turn; if one is missing, the outcome says not
// found and nothing is called. Otherwise it builds the argument block, calls through the handler's
// table and checks the bookkeeping the handler left in the pending call.
ModuleCallOutcome CallModuleFunction(Movie& movie, const std::string& owner,
                                     const std::string& function, const std::vector<Value>& args) {
  ModuleCallOutcome outcome;
  Node* object = movie.PluginObject(owner);
  const Member* member = object ? object->Find(function) : nullptr;
  Node* node = member ? member->value.node : nullptr;
  const HandlerInstance* instance = node ? InstanceAt(node->handler) : nullptr;
  if (!instance) return outcome;
  outcome.found = true;

  NativeCallBlock block(movie, Value::Of(object), args, function, nullptr);
  PendingCall pending;
  pending.instance = instance;
  pending.args = &block.call;
  // The block's first record is not one of the counted arguments, so it is skipped. The copy is
  // taken before the call, to compare with what arrives.
  pending.sent.assign(block.values.begin() + 1, block.values.end());
  pending.count = block.call.argCount;
  // Points at a local variable, so it is cleared as soon as the call returns; a handler run
  // outside that span finds no pending call and reports it.
  Modules().pending = &pending;
  // Taken from the instance's table and not called by name, so that whatever replaced the entry
  // runs first.
  auto invoke =
      reinterpret_cast<InvokeEntry>(const_cast<void*>(instance->record.vtable[kHandlerInvokeSlot]));
  void* answered = invoke(const_cast<FunctionHandlerRecord*>(&instance->record), &block.call);
  Modules().pending = nullptr;

  // Zero means the call entry kept the call to itself, two or more that it passed it on
  // repeatedly. The answer is compared only when the count is right.
  if (pending.reached != 1)
    ReportFault(function + ": its handler ran " + std::to_string(pending.reached) +
                " times for one call");
  else if (answered != pending.answer)
    ReportFault(function + ": the call entry did not answer what the handler answered");

  if (Values().At(&block.result)) Values().SetOwner(&block.result, Owner::kMovie);
  if (!ReadRecord(movie, &block.result, &outcome.result, "the result of " + function))
    outcome.result = Value::Undefined();
  // Released after the result has been read into the outcome, followed by the object's and the
  // arguments' records.
  Values().MovieRelease(&block.result);
  for (GFxValueRecord& value : block.values) Values().MovieRelease(&value);
  return outcome;
}

// Arguments that the chosen layout does not use are ignored: get and clear by id drop the key,
// clear by key drops the mod and id. The call takes the same path as one from the menu, replaced
// entries included.
Value CallMcmKeybind(McmKeybindCall kind, const std::string& modName, const std::string& id,
                     std::int32_t keycode, std::int32_t modifiers) {
  Movie* movie = McmMenuMovie();
  if (!movie) throw std::runtime_error("MCM's menu has not been set up (mcm-menu)");
  std::vector<Value> args;
  const char* function = nullptr;
  switch (kind) {
    case McmKeybindCall::kSet:
    case McmKeybindCall::kRemap:
      function = kind == McmKeybindCall::kSet ? "SetKeybind" : "RemapKeybind";
      args = {Value::String(modName), Value::String(id), Value::Int(keycode),
              Value::Int(modifiers)};
      break;
    case McmKeybindCall::kClearById:
      function = "ClearKeybind";
      args = {Value::String(modName), Value::String(id)};
      break;
    case McmKeybindCall::kClearByKey:
      function = "ClearKeybind";
      args = {Value::Int(keycode), Value::Int(modifiers)};
      break;
    case McmKeybindCall::kGet:
      function = "GetKeybind";
      args = {Value::String(modName), Value::String(id)};
      break;
  }
  ModuleCallOutcome outcome = CallModuleFunction(*movie, kMcm, function, args);
  if (!outcome.found) throw std::runtime_error(std::string("MCM has no function ") + function);
  AddRecord(Json{{"mcm-answer", function}, {"result", Expand(outcome.result)}});
  return outcome.result;
}

bool McmHotkeyControlChanged(const std::string& modName, const std::string& id,
                             std::int32_t keycode, std::int32_t modifiers) {
  Value answer;
  if (keycode == 0) {
    // Answers false when the id had no keybind, since ClearKeybind reports whether it removed
    // something.
    answer = CallMcmKeybind(McmKeybindCall::kClearById, modName, id, 0, 0);
  } else {
    Value bound = CallMcmKeybind(McmKeybindCall::kGet, modName, id, 0, 0);
    const Member* code = bound.node ? bound.node->Find("keycode") : nullptr;
    // GetKeybind gives an object for an unbound id as well, so the key code decides, with 0
    // counting as unbound.
    bool wasBound = code && code->value.kind == Kind::kInt && code->value.integer != 0;
    // The choice matters when another keybind holds the key: an id that was bound takes the key
    // over, while one that was not is refused.
    answer = CallMcmKeybind(wasBound ? McmKeybindCall::kRemap : McmKeybindCall::kSet, modName, id,
                            keycode, modifiers);
  }
  // An answer of another kind, such as undefined, counts as not accepted.
  return answer.kind == Kind::kBool && answer.boolean;
}

}  // namespace sim

// Scenario events of MCM's menu: the menu movie set up with MCM's native
// functions (and another plugin's), their functions called as the menu's
// ActionScript calls them, and a hotkey control changed as a player would.
#include <initializer_list>
#include <set>
#include <stdexcept>

#include "engine/report.h"
#include "game_process/after_event.h"
#include "mcm/mcm.h"
#include "scaleform/expand.h"
#include "scenario/events_scaleform.h"
#include "scenario/scenario.h"

namespace sim {
namespace {

// Sets up MCM's menu and drives its functions from a scenario. McmMenu resolves the named handler
// classes, has OfferMovie create the movie and then registers the classes' functions in it.
// McmCall and McmHotkey act on that menu afterwards, and McmCall throws when no mcm-menu event
// came first. What went in and what came back goes to the transcript as records, while an unusable
// member of the event ends in a std::runtime_error.
constexpr const char* kDefaultMenu = "PauseMenu";

const HandlerClass& ClassNamed(const Json& name) {
  if (!name.is_string()) throw std::runtime_error("a handler class is named by a text");
  const HandlerClass* found = FindHandlerClass(name.get<std::string>());
  if (!found) throw std::runtime_error("no handler class " + name.dump());
  return *found;
}

std::string Text(const Json& event, const char* member, const char* fallback) {
  // Only an absent member takes the fallback; one that is present but null or a number throws
  // below.
  if (!event.contains(member)) return fallback;
  if (!event[member].is_string())
    throw std::runtime_error(std::string("\"") + member + "\" must be a text");
  return event[member].get<std::string>();
}

std::int32_t Int32(const Json& event, const char* member) {
  if (!event.contains(member))
    throw std::runtime_error(std::string("\"") + member + "\" is required");
  return static_cast<std::int32_t>(ReadNumber(event[member]));
}

}  // namespace

void McmMenu(ScenarioContext& context, const Json& event) {
  std::string menu = Text(event, "menu", kDefaultMenu);
  // Both lists of class names are resolved before the movie is offered, so an unknown class throws
  // before a plugin callback has run.
  std::vector<const HandlerClass*> others;
  if (event.contains("others")) {
    for (const Json& name : event["others"]) {
      const HandlerClass& other = ClassNamed(name);
      if (std::string(other.owner) == "MCM")
        throw std::runtime_error("MCM's own classes are always registered: " + name.dump());
      others.push_back(&other);
    }
  }
  // Unlike "others", this list may name MCM's own classes. It holds keys, so a class named twice
  // counts once.
  std::set<std::string> readOnly;
  if (event.contains("readOnly"))
    for (const Json& name : event["readOnly"]) readOnly.insert(ClassNamed(name).key);
  // The game sets the menu's movie up; every plugin's Scaleform callback runs.
  OfferMovie(context, Json{{"menu", menu}});
  // The lookup has to follow OfferMovie: before it, Latest could give an older movie of the same
  // menu, or null.
  Movie* movie = TheMovies().Latest(menu);
  Json registered = RegisterModuleHandlers(*movie, others, readOnly);
  AddRecord(Json{{"mcm-menu", menu}, {"registered", registered}});
}

void McmCall(ScenarioContext&, const Json& event) {
  EnsureGameWorld();
  Movie* movie = McmMenuMovie();
  if (!movie) throw std::runtime_error("MCM's menu has not been set up (mcm-menu)");
  std::string function = Text(event, "function", "");
  // The empty fallback makes a missing "function" and an empty one the same error.
  if (function.empty()) throw std::runtime_error("\"function\" must name a function");
  std::string owner = Text(event, "owner", "MCM");
  std::vector<Value> args;
  if (event.contains("args"))
    for (const Json& arg : event["args"]) args.push_back(ValueFromJson(*movie, arg));
  ModuleCallOutcome outcome = CallModuleFunction(*movie, owner, function, args);
  Json record{{"module-call", function}, {"owner", owner}};
  // A function that isn't there is a result to record, not an error, so the scenario goes on.
  if (outcome.found)
    record["result"] = Expand(outcome.result);
  else
    record["found"] = false;
  AddRecord(record);
}

void McmHotkey(ScenarioContext&, const Json& event) {
  EnsureGameWorld();
  std::string mod = Text(event, "mod", "Lanternwick");
  std::string id = Text(event, "id", "Lanternwick_SetQuickUseHotkey");
  std::int32_t keycode = Int32(event, "keycode");
  std::int32_t modifiers = event.contains("modifiers") ? Int32(event, "modifiers") : 0;
  // Recorded before the call, so that records made while the change runs stand between the request
  // and its answer.
  AddRecord(Json{{"mcm-hotkey", id}, {"mod", mod}, {"keycode", keycode}, {"modifiers", modifiers}});
  bool accepted = McmHotkeyControlChanged(mod, id, keycode, modifiers);
  AddRecord(Json{{"mcm-hotkey-accepted", accepted}});
}

}  // namespace sim

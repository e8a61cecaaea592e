// Scenario events of the quick container: a container's list shown in the
// HUD, the selection moving or the player looking away (each followed by the
// game's update of the element), input offered to the quick container's
// handler, and two game threads updating and taking at once.
#include <set>
#include <stdexcept>

#include "engine/report.h"
#include "quick/quick_state.h"
#include "scenario/scenario.h"
#include "world/world.h"

namespace sim {
namespace {

// Plays the quick container's events against the current world. Each handler starts with
// RequireWorld, which compares the world's start number with the context's, so a world built
// before the latest start is refused. The container, selection, look-away and update events then
// check their member names, record themselves, apply their options and run one update unless told
// not to. Input goes to RunQuickInput as it stands, and the thread event hands a bounded number of
// rounds to RunQuickThreads.
void RequireWorld(const ScenarioContext& context, const char* event) {
  if (!HaveWorld() || TheWorld().start != context.starts || context.starts == 0)
    throw std::runtime_error(std::string(event) + " needs a \"world\" event after the start");
}

// Options of every quick-container event besides its own members.
const std::set<std::string>& OptionMembers() {
  // Built on the first call and shared by later ones. A name added here is accepted by each event
  // that goes through CheckMembers.
  static const std::set<std::string> members = {
      "selected", "containerHandle", "blocked", "mode",     "element",        "handler",
      "menuMode", "hudDataModel",    "pipboy",  "disabled", "controlEnabled", "gameAccepts"};
  return members;
}

// "own" is taken by value, so adding "do" changes only this copy. For quick-update, "selected"
// passes as a shared option, while "index" throws because only quick-select lists it.
void CheckMembers(const Json& event, std::set<std::string> own, const char* name) {
  own.insert("do");
  for (auto it = event.begin(); it != event.end(); ++it)
    if (!own.count(it.key()) && !OptionMembers().count(it.key()))
      throw std::runtime_error(std::string(name) + ": unknown member \"" + it.key() + "\"");
}

// With "update" false the change stays pending, so a scenario can make several changes before one
// update.
void UpdateUnlessAsked(const Json& event) {
  if (event.value("update", true)) RunQuickContainerUpdate();
}

}  // namespace

void QuickContainerEvent(ScenarioContext& context, const Json& event) {
  RequireWorld(context, "quick-container");
  CheckMembers(event, {"container", "entries", "update"}, "quick-container");
  Json record{{"quick-container", event.value("container", Json())},
              {"entries", event.value("entries", Json::array()).size()}};
  AddRecord(record);
  OpenQuickContainer(event);
  UpdateUnlessAsked(event);
}

void QuickSelect(ScenarioContext& context, const Json& event) {
  RequireWorld(context, "quick-select");
  CheckMembers(event, {"index", "update"}, "quick-select");
  Json options = event;
  // The index travels as the "selected" option and replaces a "selected" given in the event. A
  // missing "index" throws here, before anything is recorded.
  options["selected"] = event.at("index");
  AddRecord(Json{{"quick-select", event["index"]}});
  ApplyQuickOptions(options);
  UpdateUnlessAsked(event);
}

void QuickLookAway(ScenarioContext& context, const Json& event) {
  RequireWorld(context, "quick-look-away");
  CheckMembers(event, {"update"}, "quick-look-away");
  Json options = event;
  // Replaces the whole "element" option, including one the event brought itself.
  options["element"] = Json{{"hasSelection", false}};
  AddRecord(Json{{"quick-look-away", true}});
  ApplyQuickOptions(options);
  UpdateUnlessAsked(event);
}

void QuickUpdate(ScenarioContext& context, const Json& event) {
  RequireWorld(context, "quick-update");
  CheckMembers(event, {"update"}, "quick-update");
  AddRecord(Json{{"quick-update", true}});
  ApplyQuickOptions(event);
  UpdateUnlessAsked(event);
}

void InputEventHandler(ScenarioContext& context, const Json& event) {
  RequireWorld(context, "input");
  Json shown = event;
  // Only the echo loses "do"; RunQuickInput below still gets the full event.
  shown.erase("do");
  AddRecord(Json{{"input", shown}});
  RunQuickInput(event);
}

void QuickThreads(ScenarioContext& context, const Json& event) {
  RequireWorld(context, "quick-threads");
  for (auto it = event.begin(); it != event.end(); ++it)
    if (it.key() != "do" && it.key() != "rounds" && it.key() != "hotkey")
      throw std::runtime_error("quick-threads: unknown member \"" + it.key() + "\"");
  auto rounds = static_cast<int>(ReadNumber(event.value("rounds", Json(200))));
  if (rounds < 1 || rounds > 100000)
    throw std::runtime_error("quick-threads: \"rounds\" is from 1 to 100000");
  // The threads run while the record is being built, so it is added only after RunQuickThreads
  // returns. A missing "hotkey" throws before they start.
  AddRecord(Json{{"quick-threads", RunQuickThreads(rounds, event.at("hotkey"))}});
}

}  // namespace sim

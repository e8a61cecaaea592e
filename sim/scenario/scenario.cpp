/*
 * Checks a scenario's shape and then runs its events one by one. CheckScenarioTopLevel looks at
 * the outer members and targets, while RunScenario passes over the whole event list with
 * CheckEvents before it calls the first handler. Both checks answer with a text for the user
 * instead of throwing. After each handler the output is drained and the after-event checks run,
 * and the game process is ended once the last event has succeeded.
 */
#include "scenario/scenario.h"

#include "game_process/after_event.h"
#include "machine/capture.h"
#include "machine/files.h"
#include "machine/modules.h"

namespace sim {
namespace {

const std::vector<std::string> kTopLevelMembers = {"description", "targets"};
const std::vector<std::string> kTopLevelRequired = {"events"};

std::string EventLabel(int number, const std::string& name) {
  return "event " + std::to_string(number) + " (" + name + ")";
}

// The first member of the list whose value is not of its declared type.
std::string CheckTypes(const Json& members, const MemberList& list) {
  // Names and types are parallel lists, so one index serves both. A member written without a type
  // is skipped, and so is an absent one, since presence is the business of CheckMembers.
  for (std::size_t i = 0; i < list.Names().size(); ++i) {
    const std::string& member = list.Names()[i];
    if (list.Types()[i].empty() || !members.contains(member)) continue;
    std::string wrong = CheckMemberType(members[member], list.Types()[i], member);
    if (!wrong.empty()) return wrong;
  }
  return {};
}

// Every event names a known "do" and only its members, checked before any
// runs, so that a typo near the end does not waste the run before it.
bool CheckEvents(const Json& events, std::string* error) {
  int number = 0;
  for (const Json& event : events) {
    ++number;
    if (!event.is_object() || !event.contains("do") || !event["do"].is_string()) {
      *error = "event " + std::to_string(number) + " has no \"do\" naming it: " + event.dump();
      return false;
    }
    std::string name = event["do"].get<std::string>();
    const EventEntry* entry = FindEvent(name);
    if (!entry) {
      *error = "event " + std::to_string(number) + ": unknown event \"" + name +
               "\" (lanternwick-sim --list-events names them all)";
      return false;
    }
    // An entry without a declared list ends its checks here, so a required list beside it would
    // not be looked at.
    if (!entry->allowed.Declared()) continue;
    // Works on a copy, because "do" is in no member list and would be refused, yet RunScenario
    // still needs it in the event.
    Json members = event;
    members.erase("do");
    try {
      CheckMembers(members, entry->allowed.Names(), entry->required.Names(), "");
    } catch (const ScenarioError& e) {
      *error = EventLabel(number, name) + ": " + e.what();
      return false;
    }
    // Required members go first, so when both lists have a wrong type the message names the
    // required one.
    std::string wrong = CheckTypes(members, entry->required);
    if (wrong.empty()) wrong = CheckTypes(members, entry->allowed);
    if (!wrong.empty()) {
      *error = EventLabel(number, name) + ": " + wrong;
      return false;
    }
  }
  return true;
}

}  // namespace

std::string CheckScenarioTopLevel(const Json& scenario, const std::vector<std::string>& targets) {
  try {
    CheckMembers(scenario, kTopLevelMembers, kTopLevelRequired, "");
  } catch (const ScenarioError& e) {
    return std::string("the scenario: ") + e.what();
  }
  if (!scenario["events"].is_array()) return "the scenario: \"events\" must be a list of events";
  // Leaving targets out is fine, but an empty list is refused below.
  if (!scenario.contains("targets")) return {};
  const Json& listed = scenario["targets"];
  if (!listed.is_array() || listed.empty())
    return "the scenario: \"targets\" must be a list of targets (" + JoinNames(targets) + ")";
  for (const Json& target : listed) {
    bool known = false;
    // Compares as JSON, so a target that is no string, such as 5, matches no name and is reported
    // through dump() instead of throwing.
    for (const std::string& name : targets) known = known || target == name;
    if (!known)
      return "the scenario: \"targets\" lists " + target.dump() +
             "; known targets: " + JoinNames(targets);
  }
  return {};
}

void EndGameProcess() {
  // The plugin must be gone before the space below the image is given back.
  TheLoader().Stop();
  ReleaseBelowImage();
}

bool RunScenario(ScenarioContext& context, const Json& scenario, std::string* error) {
  // A scenario without events counts as an empty list: nothing runs, but the process is still
  // ended. The reference keeps the resulting temporary alive.
  const Json& events = scenario.contains("events") ? scenario["events"] : Json::array();
  if (!events.is_array()) {
    *error = "\"events\" must be an array";
    return false;
  }
  if (!CheckEvents(events, error)) return false;
  int number = 0;
  for (const Json& event : events) {
    ++number;
    std::string name = event["do"].get<std::string>();
    try {
      // FindEvent cannot give null here, since CheckEvents has already found every name.
      FindEvent(name)->handler(context, event);
    } catch (const std::exception& e) {
      *error = EventLabel(number, name) + ": " + e.what();
      return false;
    }
    // Drained before the checks, so the event's own output is handled ahead of any fault they
    // report.
    DrainOutput();
    CheckAfterEvent(context);
  }
  EndGameProcess();
  context.blockedLogs.clear();
  return true;
}

}  // namespace sim

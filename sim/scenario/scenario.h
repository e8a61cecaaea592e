#pragma once
// A scenario: the world to simulate and a list of events, run in order.
#include <initializer_list>
#include <string>
#include <vector>

#include "context/scenario_context.h"
#include "reading/members.h"
#include "transcript/transcript.h"

namespace sim {

using EventHandler = void (*)(ScenarioContext& context, const Json& event);

// The members an event takes. An entry written without a list takes any
// member unchecked (and --list-events says so); `{}` is an event that takes
// none.
class MemberList {
 public:
  MemberList(std::initializer_list<const char*> names) : names_(names.begin(), names.end()) {}
  explicit MemberList(std::vector<std::string> names) : names_(std::move(names)) {}
  static MemberList Undeclared() {
    MemberList list{};
    list.declared_ = false;
    return list;
  }
  bool Declared() const { return declared_; }
  const std::vector<std::string>& Names() const { return names_; }

 private:
  std::vector<std::string> names_;
  bool declared_ = true;
};

// One row of the event table (event_table.cpp): the name scenarios give in
// "do", its handler, the members it may have, and those it must have.
struct EventEntry {
  const char* name;
  EventHandler handler;
  MemberList allowed = MemberList::Undeclared();
  MemberList required = {};
};

// The entry for an event's "do", or null; every entry in table order.
const EventEntry* FindEvent(const std::string& name);
const std::vector<EventEntry>& EventTable();

// The scenario's own members and its targets: an empty text when they are
// right, else what is wrong.
std::string CheckScenarioTopLevel(const Json& scenario, const std::vector<std::string>& targets);

// Runs every event; the transcript collects what happened.
bool RunScenario(ScenarioContext& context, const Json& scenario, std::string* error);

// The game process ends: the plugin goes away with its state, and the space
// taken below the image is given back.
void EndGameProcess();

}  // namespace sim

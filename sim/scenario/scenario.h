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

// The members an event takes, each written "name: type" (the types are
// those of CheckMemberType). An entry written without a list takes any member
// unchecked (and --list-events says so); `{}` is an event that takes none.
class MemberList {
 public:
  MemberList(std::initializer_list<const char*> members) {
    for (const char* member : members) Add(member);
  }
  explicit MemberList(const std::vector<std::string>& members) {
    for (const std::string& member : members) Add(member);
  }
  static MemberList Undeclared() {
    MemberList list{};
    list.declared_ = false;
    return list;
  }
  bool Declared() const { return declared_; }
  const std::vector<std::string>& Names() const { return names_; }
  // Empty for a member written without its type.
  const std::vector<std::string>& Types() const { return types_; }

 private:
  void Add(const std::string& member) {
    std::size_t colon = member.find(": ");
    names_.push_back(member.substr(0, colon));
    types_.push_back(colon == std::string::npos ? std::string() : member.substr(colon + 2));
  }

  std::vector<std::string> names_;
  std::vector<std::string> types_;
  bool declared_ = true;
};

// One row of the event table (event_table.cpp): the name scenarios give in
// "do", its handler, one line of what it does, the members it may have, and
// those it must have.
struct EventEntry {
  const char* name;
  EventHandler handler;
  const char* what;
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

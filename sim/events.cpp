// Every scenario event, by the name scenarios give it in "do".
#include <cstring>

#include "scenario.h"

namespace sim {

// Declared outside the unnamed namespace below; inside it, each would be a separate function local
// to this source.
void StartGame(ScenarioContext&, const Json&);
void BlockLog(ScenarioContext&, const Json&);
void UnblockLogs(ScenarioContext&, const Json&);
void ShowFile(ScenarioContext&, const Json&);
void WriteFileEvent(ScenarioContext&, const Json&);
void RemoveFileEvent(ScenarioContext&, const Json&);
void MakeFolderEvent(ScenarioContext&, const Json&);
void Note(ScenarioContext&, const Json&);

namespace {
struct EventEntry {
  const char* name;
  EventHandler handler;
};

// A new event needs a declaration above and a row here, with a name not used before, since the
// first match wins.
constexpr EventEntry kEvents[] = {
    {"start", &StartGame},
    {"block-log", &BlockLog},
    {"unblock-logs", &UnblockLogs},
    {"show-file", &ShowFile},
    {"write-file", &WriteFileEvent},
    {"remove-file", &RemoveFileEvent},
    {"make-folder", &MakeFolderEvent},
    {"note", &Note},
};
}  // namespace

// Compares the characters, with case. An unknown name gives null, so check the answer before
// calling it.
EventHandler FindEventHandler(const std::string& name) {
  for (const EventEntry& entry : kEvents)
    if (name == entry.name) return entry.handler;
  return nullptr;
}

}  // namespace sim

// Every scenario event, by the name scenarios give it in "do".
#include <cstring>

#include "scenario/events_scaleform.h"
#include "scenario/scenario.h"

namespace sim {

void StartGame(ScenarioContext&, const Json&);
void QuitGame(ScenarioContext&, const Json&);
void BlockLog(ScenarioContext&, const Json&);
void UnblockLogs(ScenarioContext&, const Json&);
void ShowFile(ScenarioContext&, const Json&);
void WriteFileEvent(ScenarioContext&, const Json&);
void RemoveFileEvent(ScenarioContext&, const Json&);
void MakeFolderEvent(ScenarioContext&, const Json&);
void Note(ScenarioContext&, const Json&);
void ShowHooks(ScenarioContext&, const Json&);
void ShowCache(ScenarioContext&, const Json&);
void SetCacheLineEvent(ScenarioContext&, const Json&);
void RemoveCacheLineEvent(ScenarioContext&, const Json&);
void RolloverEvent(ScenarioContext&, const Json&);
void WorldEvent(ScenarioContext&, const Json&);
void LookAt(ScenarioContext&, const Json&);
void LookAway(ScenarioContext&, const Json&);
void WorldSelfCheck(ScenarioContext&, const Json&);
void QuickContainerEvent(ScenarioContext&, const Json&);
void QuickSelect(ScenarioContext&, const Json&);
void QuickLookAway(ScenarioContext&, const Json&);
void QuickUpdate(ScenarioContext&, const Json&);
void InputEventHandler(ScenarioContext&, const Json&);
void QuickThreads(ScenarioContext&, const Json&);

namespace {
struct EventEntry {
  const char* name;
  EventHandler handler;
};

constexpr EventEntry kEvents[] = {
    {"start", &StartGame},
    {"quit", &QuitGame},
    {"block-log", &BlockLog},
    {"unblock-logs", &UnblockLogs},
    {"show-file", &ShowFile},
    {"write-file", &WriteFileEvent},
    {"remove-file", &RemoveFileEvent},
    {"make-folder", &MakeFolderEvent},
    {"note", &Note},
    {"show-cache", &ShowCache},
    {"set-cache-line", &SetCacheLineEvent},
    {"remove-cache-line", &RemoveCacheLineEvent},
    {"rollover", &RolloverEvent},
    {"show-hooks", &ShowHooks},
    {"world", &WorldEvent},
    {"look-at", &LookAt},
    {"look-away", &LookAway},
    {"world-self-check", &WorldSelfCheck},
    {"offer-movie", &OfferMovie},
    {"open-menu", &OpenMenu},
    {"close-menu", &CloseMenu},
    {"call-native", &CallNative},
    {"power-armor", &PowerArmor},
    {"player", &PlayerEvent},
    {"ui", &UiEvent},
    {"edit-settings", &EditSettings},
    {"scaleform-self-check", &ScaleformSelfCheck},
    {"quick-container", &QuickContainerEvent},
    {"quick-select", &QuickSelect},
    {"quick-look-away", &QuickLookAway},
    {"quick-update", &QuickUpdate},
    {"input", &InputEventHandler},
    {"quick-threads", &QuickThreads},
};
}  // namespace

EventHandler FindEventHandler(const std::string& name) {
  for (const EventEntry& entry : kEvents)
    if (name == entry.name) return entry.handler;
  return nullptr;
}

}  // namespace sim

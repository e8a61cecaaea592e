// Every scenario event, by the name scenarios give it in "do".
#include <vector>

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
void ShowAddressSources(ScenarioContext&, const Json&);
void SetCacheLineEvent(ScenarioContext&, const Json&);
void CutCacheValues(ScenarioContext&, const Json&);
void CutCacheFile(ScenarioContext&, const Json&);
void RemoveCacheLineEvent(ScenarioContext&, const Json&);
void RolloverEvent(ScenarioContext&, const Json&);
void WorldEvent(ScenarioContext&, const Json&);
void LookAt(ScenarioContext&, const Json&);
void LookAway(ScenarioContext&, const Json&);
void WorldSelfCheck(ScenarioContext&, const Json&);
void McmChange(ScenarioContext&, const Json&);
void McmMenu(ScenarioContext&, const Json&);
void McmCall(ScenarioContext&, const Json&);
void McmHotkey(ScenarioContext&, const Json&);
void MessageEvent(ScenarioContext&, const Json&);
void GameDataReady(ScenarioContext&, const Json&);
void GameSettingEvent(ScenarioContext&, const Json&);
void DataFileEvent(ScenarioContext&, const Json&);
void TranslateEvent(ScenarioContext&, const Json&);
void TranslatorEvent(ScenarioContext&, const Json&);
void ShowTranslations(ScenarioContext&, const Json&);
void RefuseAllocation(ScenarioContext&, const Json&);
void TranslatorSelfCheck(ScenarioContext&, const Json&);
void QuickContainerEvent(ScenarioContext&, const Json&);
void QuickSelect(ScenarioContext&, const Json&);
void QuickLookAway(ScenarioContext&, const Json&);
void QuickUpdate(ScenarioContext&, const Json&);
void InputEventHandler(ScenarioContext&, const Json&);
void QuickThreads(ScenarioContext&, const Json&);

namespace {
// The state any quick-container event may set before the game runs the
// element's slot 4.
MemberList WithQuickOptions(std::initializer_list<const char*> own) {
  std::vector<std::string> names(own.begin(), own.end());
  for (const char* option :
       {"selected", "containerHandle", "blocked", "mode", "element", "handler", "menuMode",
        "hudDataModel", "pipboy", "disabled", "controlEnabled", "gameAccepts"})
    names.push_back(option);
  return MemberList(std::move(names));
}
}  // namespace

// Each row: {"name", &Handler, {members it may have}, {members it must have}}.
// The runner refuses any other member before the scenario runs. A row without
// lists is not checked (and the docs.events-documented test fails until it
// has them); `{}` is an event that takes no members.
const std::vector<EventEntry>& EventTable() {
  static const std::vector<EventEntry> kEvents = {
      {"start",
       &StartGame,
       {"runtimeVersion", "editor", "scaleform", "messaging", "documents", "counter", "missing",
        "codeUnreadable", "noFreeSpaceBelowImage", "listenerRefused", "callsThroughStubs",
        "otherPlugin"}},
      {"quit", &QuitGame, {}},
      {"block-log", &BlockLog, {"as"}, {"files"}},
      {"unblock-logs", &UnblockLogs, {}},
      {"show-file", &ShowFile, {}, {"path"}},
      {"write-file", &WriteFileEvent, {"eol"}, {"path", "lines"}},
      {"remove-file", &RemoveFileEvent, {}, {"path"}},
      {"make-folder", &MakeFolderEvent, {}, {"path"}},
      {"note", &Note, {}, {"text"}},
      {"show-cache", &ShowCache, {}},
      {"show-address-sources", &ShowAddressSources, {}},
      {"set-cache-line",
       &SetCacheLineEvent,
       {"value", "planted", "of", "plus", "before"},
       {"section", "key"}},
      {"remove-cache-line", &RemoveCacheLineEvent, {}, {"section", "key"}},
      {"cut-cache-values", &CutCacheValues, {}, {"section", "rows", "keep"}},
      {"cut-cache-file", &CutCacheFile, {}, {"bytes"}},
      {"rollover", &RolloverEvent, {}, {"mode"}},
      {"show-hooks", &ShowHooks, {}},
      {"world",
       &WorldEvent,
       {"forms", "references", "player", "actorValues", "specialActorValue", "speedNames",
        "batteryCapacity", "trace"}},
      {"look-at", &LookAt, {"ref", "handle", "viewCaster"}},
      {"look-away", &LookAway, {}},
      {"world-self-check", &WorldSelfCheck, {}},
      {"offer-movie",
       &OfferMovie,
       {"mainClass", "classNameManaged", "centerGroup", "loaderLoads", "root", "recordMissingCalls",
        "open", "registered", "collisions", "classNameString", "widgetLacks"},
       {"menu"}},
      {"open-menu", &OpenMenu, {}, {"menu"}},
      {"close-menu", &CloseMenu, {}, {"menu"}},
      {"call-native", &CallNative, {"args", "plugin"}, {"menu", "function"}},
      {"power-armor", &PowerArmor, {}, {"on"}},
      {"player", &PlayerEvent, {}, {"exists"}},
      {"ui", &UiEvent, {"exists", "table", "capacity"}},
      {"edit-settings", &EditSettings, {}, {"lines"}},
      {"scaleform-self-check", &ScaleformSelfCheck, {}},
      {"mcm-change", &McmChange, {"mod", "menu", "modifiers"}, {"control", "value"}},
      {"mcm-menu", &McmMenu, {"menu", "others", "readOnly"}},
      {"mcm-call", &McmCall, {"args", "owner"}, {"function"}},
      {"mcm-hotkey", &McmHotkey, {"modifiers", "mod", "id"}, {"keycode"}},
      {"message", &MessageEvent, {"repeat", "sender"}, {"type"}},
      {"game-data-ready", &GameDataReady, {}},
      {"game-setting", &GameSettingEvent, {"collection", "name", "value", "node", "exists"}},
      {"data-file",
       &DataFileEvent,
       {"hex", "text", "lines", "eol", "encoding", "from", "shipped", "unreadable"},
       {"path"}},
      {"translate", &TranslateEvent, {"key", "keys"}},
      {"translator", &TranslatorEvent, {"manager", "translator", "capacity"}},
      {"show-translations", &ShowTranslations, {}},
      {"refuse-allocation", &RefuseAllocation, {"after"}},
      {"translator-self-check", &TranslatorSelfCheck, {}},
      {"quick-container",
       &QuickContainerEvent,
       WithQuickOptions({"container", "entries", "update"}),
       {"container"}},
      {"quick-select", &QuickSelect, WithQuickOptions({"index", "update"}), {"index"}},
      {"quick-look-away", &QuickLookAway, WithQuickOptions({"update"})},
      {"quick-update", &QuickUpdate, WithQuickOptions({"update"})},
      {"input",
       &InputEventHandler,
       {"device", "action", "value", "held", "control", "next"},
       {"code"}},
      {"quick-threads", &QuickThreads, {"rounds"}, {"hotkey"}},
  };
  return kEvents;
}

const EventEntry* FindEvent(const std::string& name) {
  for (const EventEntry& entry : EventTable())
    if (name == entry.name) return &entry;
  return nullptr;
}

}  // namespace sim

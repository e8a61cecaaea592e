// Every scenario event, by the name scenarios give it in "do".
#include <vector>

#include "scenario/events_scaleform.h"
#include "scenario/scenario.h"

namespace sim {

// The handlers share one signature, so the table below can hold the address of each. A declaration
// here must match its definition in namespace sim, outside any unnamed namespace. With a changed
// parameter list it would merely declare another overload, and the mistake would appear only when
// linking. The handlers that are used below but not declared here come from events_scaleform.h.
void StartGame(ScenarioContext&, const Json&);
void QuitGame(ScenarioContext&, const Json&);
void BlockLog(ScenarioContext&, const Json&);
void UnblockLogs(ScenarioContext&, const Json&);
void ShowFile(ScenarioContext&, const Json&);
// The Event suffix matters: plain WriteFile is the helper that handlers call with a path and a
// text, as SetCacheLine and RemoveCacheLine are the helpers behind the cache events of similar
// name.
void WriteFileEvent(ScenarioContext&, const Json&);
void RemoveFileEvent(ScenarioContext&, const Json&);
void MakeFolderEvent(ScenarioContext&, const Json&);
void Note(ScenarioContext&, const Json&);
// Needs a started game: it throws while the image layout has fewer rows than there are signatures.
// It reads the patched memory as it is at that moment and adds a single record for all hooks.
void ShowHooks(ScenarioContext&, const Json&);
// Adds one record per section of the cache file, or a single one when the path is a folder or does
// not exist. A line counts as planted only if its value equals the planted address minus the image
// base; any other line is listed with its text under "other".
void ShowCache(ScenarioContext&, const Json&);
// Throws before the first start. It compares the cache text kept from before the latest start with
// the file as it is now, so run it before any event that edits the file. The value texts are
// compared as well: a line rewritten from hexadecimal to decimal after the start would count as
// scanned although the number is the same.
void ShowAddressSources(ScenarioContext&, const Json&);
// The table leaves both "value" and "planted" optional, so the handler itself throws when neither
// is given; with both, "planted" wins. A planted value of 4096 with "plus" 16 and the form "hex"
// is written as 0x00001010. A missing cache file is treated as empty and gets created.
void SetCacheLineEvent(ScenarioContext&, const Json&);
// Accepts only "call-targets" for "rows". With "keep" 6, a value 0x00001234 becomes 0x0000; with 0
// the value is left empty. If the line of one such row is missing it throws before writing, so the
// file stays as it was.
void CutCacheValues(ScenarioContext&, const Json&);
// The file must be longer than "bytes": for one of 100 bytes, 99 works and 100 throws. A missing
// file counts as empty and therefore throws for any number.
void CutCacheFile(ScenarioContext&, const Json&);
// Throws when the section has no such line, so a misspelt key stops the scenario instead of
// passing unnoticed.
void RemoveCacheLineEvent(ScenarioContext&, const Json&);
// Takes "update" or "clear" and throws for any other mode. Its own record is added before the game
// function runs, so whatever that call adds to the transcript follows it.
void RolloverEvent(ScenarioContext&, const Json&);
// Gives forms and references the ids that later events use, such as "ref" in look-at or
// "container" in quick-container, so it has to come before them. A second world event in the same
// start adds to the first, as the demo does for its container visit.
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
void CheckTranslations(ScenarioContext&, const Json&);
void TranslatorEvent(ScenarioContext&, const Json&);
void ShowTranslations(ScenarioContext&, const Json&);
void RefuseAllocation(ScenarioContext&, const Json&);
void TranslatorSelfCheck(ScenarioContext&, const Json&);
// This handler and the next three accept the shared options of WithQuickOptions on top of their
// own members. The input and quick-threads events do not, so state they depend on must be set by
// one of these four first.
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
  // The event's own members are copied into a vector because an initializer list cannot grow; the
  // shared options are then appended.
  std::vector<std::string> members(own.begin(), own.end());
  // A new option added here is accepted at once by all four events that call this function, so
  // their handlers must know it too. Do not repeat one of these names in a row's own list, or it
  // would be listed twice.
  for (const char* option :
       {"selected: number", "containerHandle: number", "blocked: flag", "mode: number",
        "element: object", "handler: object", "menuMode: number", "hudDataModel: flag",
        "pipboy: flag", "disabled: flag", "controlEnabled: flag", "gameAccepts: flag"})
    members.push_back(option);
  return MemberList(members);
}
}  // namespace

// Each row: {"name", &Handler, "what it does", {members it may have},
// {members it must have}}, each member "name: type". The runner refuses any
// other member, and a value of another type, before the scenario runs. A row
// without lists is not checked (and the docs.events-documented test fails
// until it has them); `{}` is an event that takes no members.
const std::vector<EventEntry>& EventTable() {
  // Built once, on the first call, and constant from then on, so references and pointers to its
  // rows stay valid while the program runs. The fourth column holds optional members and the fifth
  // required ones: call-native may have "args" but must have "menu" and "function". An event with
  // only required members still needs `{}` in the fourth column, or its list would be taken as
  // optional.
  static const std::vector<EventEntry> kEvents = {
      {"start",
       &StartGame,
       "a new game process: F4SE loads the plugin (query, then load)",
       {"runtimeVersion: number", "editor: flag", "scaleform: flag", "messaging: flag",
        "documents: text", "counter: object", "missing: texts", "codeUnreadable: flag",
        "noFreeSpaceBelowImage: flag", "listenerRefused: flag", "callsThroughStubs: texts",
        "otherPlugin: flag"}},
      {"quit", &QuitGame, "the game process ends and the plugin module is unloaded", {}},
      {"block-log",
       &BlockLog,
       "the plugin's log cannot open those file names until unblock-logs",
       {"as: text"},
       {"files: texts"}},
      {"unblock-logs", &UnblockLogs, "releases every blocked log name", {}},
      {"show-file",
       &ShowFile,
       "records a file's lines, or that it does not exist",
       {},
       {"path: text"}},
      {"write-file",
       &WriteFileEvent,
       "writes a file in the game folder, creating its folders",
       {"eol: text"},
       {"path: text", "lines: texts"}},
      {"remove-file", &RemoveFileEvent, "removes a file or folder", {}, {"path: text"}},
      {"make-folder", &MakeFolderEvent, "creates a folder and its parents", {}, {"path: text"}},
      {"note", &Note, "copies a text into the transcript, for its readers", {}, {"text: text"}},
      {"show-cache", &ShowCache, "records the address cache file against the game image", {}},
      {"show-address-sources",
       &ShowAddressSources,
       "records whether the latest start's addresses came from the cache file or a scan",
       {}},
      {"set-cache-line",
       &SetCacheLineEvent,
       "sets one line of the address cache file, every other line kept",
       {"value: text", "planted: text", "of: text", "plus: number", "before: flag"},
       {"section: text", "key: text"}},
      {"remove-cache-line",
       &RemoveCacheLineEvent,
       "removes one line of the address cache file",
       {},
       {"section: text", "key: text"}},
      {"cut-cache-values",
       &CutCacheValues,
       "cuts each call-target row's value in a section short, as a cut-off write would",
       {},
       {"section: text", "rows: text", "keep: number"}},
      {"cut-cache-file",
       &CutCacheFile,
       "keeps only the cache file's first bytes, as a rewrite cut short by a crash would",
       {},
       {"bytes: number"}},
      {"rollover",
       &RolloverEvent,
       "runs the game's rollover update, the calls the plugin's first hooks redirect",
       {},
       {"mode: text"}},
      {"show-hooks",
       &ShowHooks,
       "records what the plugin's patches did to call sites and virtual tables",
       {}},
      {"world",
       &WorldEvent,
       "builds (or adds to) the game world the item cards read, for this start",
       {"forms: list", "references: list", "player: object", "actorValues: list",
        "specialActorValue: text or object", "speedNames: object", "batteryCapacity: float",
        "trace: flag"}},
      {"look-at",
       &LookAt,
       "the crosshair rests on a reference: the rollover update runs",
       {"ref: text", "handle: number", "viewCaster: flag"}},
      {"look-away", &LookAway, "the crosshair leaves: the rollover update clears", {}},
      {"world-self-check",
       &WorldSelfCheck,
       "the simulator's game world checks itself, without the plugin",
       {}},
      {"offer-movie",
       &OfferMovie,
       "the game sets up a menu's movie and F4SE offers it to every Scaleform callback",
       {"mainClass: text", "classNameManaged: flag", "centerGroup: flag", "loaderLoads: flag",
        "root: flag", "recordMissingCalls: flag", "open: flag", "registered: flag",
        "collisions: number", "classNameString: flag", "widgetLacks: texts"},
       {"menu: text"}},
      {"open-menu",
       &OpenMenu,
       "the menu's newest movie goes into the menu table",
       {},
       {"menu: text"}},
      {"close-menu",
       &CloseMenu,
       "the menu's movie leaves the menu table, still registered",
       {},
       {"menu: text"}},
      {"call-native",
       &CallNative,
       "a menu's movie calls a native function on the plugin's object",
       {"args: list", "plugin: text"},
       {"menu: text", "function: text"}},
      {"power-armor", &PowerArmor, "the player enters or leaves power armor", {}, {"on: flag"}},
      {"player",
       &PlayerEvent,
       "whether the game's player pointer points at the player",
       {},
       {"exists: flag"}},
      {"ui",
       &UiEvent,
       "sets the state of the game's UI object and its menu table",
       {"exists: flag", "table: flag", "capacity: number"}},
      {"edit-settings",
       &EditSettings,
       "writes the MCM settings file Data/MCM/Settings/Lanternwick.ini",
       {},
       {"lines: texts"}},
      {"scaleform-self-check",
       &ScaleformSelfCheck,
       "the simulator's UI side checks itself, without the plugin",
       {}},
      {"mcm-change",
       &McmChange,
       "a player changes a control of the mod's MCM page, played from its config.json",
       {"mod: text", "menu: text", "modifiers: number"},
       {"control: text", "value: flag or float"}},
      {"mcm-menu",
       &McmMenu,
       "MCM's menu is set up and MCM registers its handler objects",
       {"menu: text", "others: texts", "readOnly: texts"}},
      {"mcm-call",
       &McmCall,
       "MCM's menu calls a native function of MCM's (or another plugin's) object",
       {"args: list", "owner: text"},
       {"function: text"}},
      {"mcm-hotkey",
       &McmHotkey,
       "a player binds a hotkey in MCM's menu, through MCM's keybind functions",
       {"modifiers: number", "mod: text", "id: text"},
       {"keycode: number"}},
      {"message",
       &MessageEvent,
       "F4SE sends a message of that type to the plugin's listeners",
       {"repeat: number", "sender: text"},
       {"type: number"}},
      {"game-data-ready",
       &GameDataReady,
       "F4SE's game-data-ready message, sent before and after the game's data loads",
       {"showTranslations: flag"}},
      {"game-setting",
       &GameSettingEvent,
       "sets or adds a setting of the game's INI settings collections",
       {"collection: text", "name: text", "value: text, float or null", "node: text",
        "exists: flag"}},
      {"data-file",
       &DataFileEvent,
       "writes a file of the game's data, creating its folders",
       {"hex: text", "text: text", "lines: texts", "eol: text", "encoding: text", "from: text",
        "shipped: flag", "unreadable: flag"},
       {"path: text"}},
      {"translate",
       &TranslateEvent,
       "the game's translator looks keys up in its table",
       {"key: text", "keys: texts"}},
      {"check-translations",
       &CheckTranslations,
       "looks up every key of a translation file in the game's translator",
       {},
       {"path: text"}},
      {"translator",
       &TranslatorEvent,
       "sets the state of the game's Scaleform translator",
       {"manager: flag", "translator: flag", "capacity: number"}},
      {"show-translations", &ShowTranslations, "records the translator's table", {}},
      {"refuse-allocation",
       &RefuseAllocation,
       "the game heap refuses one allocation, after that many",
       {"after: number"}},
      {"translator-self-check",
       &TranslatorSelfCheck,
       "the simulator's translation side checks itself, without the plugin",
       {}},
      {"quick-container",
       &QuickContainerEvent,
       "the HUD shows a container's quick container with its entries",
       WithQuickOptions({"entries: list", "update: flag"}),
       {"container: text"}},
      {"quick-select",
       &QuickSelect,
       "the quick container's selection moves; the game updates the element",
       WithQuickOptions({"update: flag"}),
       {"index: number"}},
      {"quick-look-away", &QuickLookAway,
       "the quick container reports no selection; the game updates the element",
       WithQuickOptions({"update: flag"})},
      {"quick-update", &QuickUpdate,
       "applies the quick-container options; the game updates the element",
       WithQuickOptions({"update: flag"})},
      {"input",
       &InputEventHandler,
       "the game offers a key or button event to the quick container's input handler",
       {"device: text or number", "action: text", "value: float", "held: float",
        "control: text or null", "next: number"},
       {"code: number"}},
      {"quick-threads",
       &QuickThreads,
       "two game threads at once: element updates and hotkey presses",
       {"rounds: number"},
       {"hotkey: object"}},
  };
  return kEvents;
}

// Returns a pointer into the static table, which the caller must not free. Names match exactly,
// including case: "look-at" is found, "Look-At" is not. If two rows had the same name, the earlier
// one would hide the later.
const EventEntry* FindEvent(const std::string& name) {
  for (const EventEntry& entry : EventTable())
    if (name == entry.name) return &entry;
  // An unknown name is no error here; callers have to test for null before using the entry.
  return nullptr;
}

}  // namespace sim

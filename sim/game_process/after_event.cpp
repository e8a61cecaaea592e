/*
 * Checks after each scenario event what the plugin still holds, and reports each kind of leftover
 * as one fault that lists the items. The world, stream, translator and quick checks run first,
 * then the accounts of values, locks, heap blocks and strings. One string may stay held: it is
 * recorded, not reported as a fault, and only when its state changes. That memory lasts across
 * events until a new game world clears it.
 */
#include "game_process/after_event.h"

#include "engine/game_globals.h"
#include "engine/game_heap.h"
#include "engine/game_locks.h"
#include "engine/report.h"
#include "engine/string_pool.h"
#include "game_process/game_world.h"
#include "quick/quick_state.h"
#include "scaleform/value_accounts.h"
#include "translator/resource_stream.h"
#include "translator/translator.h"
#include "world/world_api.h"

namespace sim {
namespace {

// Each caller of the plugin keeps one of these for the life of the process.
constexpr const char* kLongLivedString = "HUDMenu";

// Kept for the whole process: stringsReported is the list last written to the record, and
// worldStarts counts the resets, so zero means that no world has been started yet.
struct CheckState {
  std::vector<std::string> stringsReported;
  int worldStarts = 0;
};

CheckState& State() {
  static CheckState state;
  return state;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : "; ") + item;
  return text;
}

}  // namespace

void ResetEventChecks() {
  // Forgetting the last list makes a string held in the new world count as a change, so it is
  // recorded again.
  State().stringsReported.clear();
  ++State().worldStarts;
}

void EnsureGameWorld() {
  // StartGameWorld raises the count through ResetEventChecks, so a later call does nothing.
  if (State().worldStarts == 0) StartGameWorld(GlobalsFromImage());
}

void CheckAfterEvent(ScenarioContext&) {
  CheckState& state = State();

  CheckWorldAfterEvent();
  CheckStreamsAfterEvent();
  // Before the strings' account: what the translator's table keeps is the game's.
  CheckTranslatorAfterEvent();
  CheckQuickAfterEvent();

  std::vector<std::string> values = Values().TakePluginHeld();
  if (!values.empty())
    ReportFault("managed values still held by the plugin after the event: " + Joined(values));
  Values().ForgetReleases();

  std::vector<std::string> locks = Locks().TakeHeld();
  if (!locks.empty()) ReportFault("game locks still held after the event: " + Joined(locks));

  auto blocks = Heap().PluginHeld();
  if (!blocks.empty()) {
    std::vector<std::string> what;
    for (const auto& [address, block] : blocks) what.push_back(block.what);
    ReportFault("game heap blocks the plugin did not free: " + Joined(what));
    Heap().ForgivePlugin();
  }

  std::vector<std::string> strings = Strings().PluginHeld();
  std::vector<std::string> leaked, kept;
  for (const std::string& text : strings)
    (text == kLongLivedString ? kept : leaked).push_back(text);
  if (!leaked.empty()) {
    ReportFault("game strings the plugin made and did not release: " + Joined(leaked));
    Strings().ForgivePluginExcept(kLongLivedString);
  }
  // If the long-lived string is held after two events in a row, only the first writes a record;
  // once it is released, an empty list is recorded.
  if (kept != state.stringsReported) {
    Json list = Json::array();
    for (const std::string& text : kept) list.push_back(text);
    AddRecord(Json{{"strings-held", list}});
    state.stringsReported = kept;
  }
}

}  // namespace sim

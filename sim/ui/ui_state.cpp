/*
 * Holds the UI state, created on first use, and mirrors its table's address into the game's own
 * pointer. RegisterMenu stores the menu first and publishes last.
 */
#include "ui/ui_state.h"

#include "engine/game_globals.h"
#include "scaleform/movie.h"

namespace sim {
namespace {
std::unique_ptr<UiState> g_ui;
}  // namespace

UiState& Ui() {
  if (!g_ui) g_ui = std::make_unique<UiState>();
  return *g_ui;
}

void ResetUi() { g_ui = std::make_unique<UiState>(); }

void PublishUi() {
  UiState& ui = Ui();
  // Without a known location for the global, nothing is written.
  if (void** global = Globals().ui) *global = ui.visible ? ui.table.Object() : nullptr;
}

void RegisterMenu(Movie& movie, bool open) {
  UiState& ui = Ui();
  ui.table.Put(movie.Name(), open ? movie.MenuInstance() : nullptr);
  if (!ui.visibilityChosen) ui.visible = true;
  PublishUi();
}

}  // namespace sim

#pragma once
// The game's UI for one game process: the UI object with its menu table, and
// whether g_ui points at it yet (early in start-up it does not).
#include <memory>

#include "ui/menu_table.h"

namespace sim {

class Movie;

struct UiState {
  MenuTable table;
  // g_ui is published with the first menu unless a scenario said otherwise.
  bool visibilityChosen = false;
  bool visible = false;
};

UiState& Ui();
void ResetUi();
// Writes g_ui as the state says.
void PublishUi();

// Registers the movie's menu, open (its instance in the table) or closed.
void RegisterMenu(Movie& movie, bool open);

}  // namespace sim

#pragma once
// Open menus by name, from the game's menu table.
#include "widget/game_string.h"
#include "widget/movie_root.h"

namespace lw::widget {

// The menu's instance, or null when the name is null, the table does not
// exist yet, the menu is not in it, or it is not open. Holds the game's menu
// table lock while it walks the table.
void* GetMenu(void* ui, const BSFixedString* name) noexcept;

// The root of the open HUD menu's movie, or null when there is none (no UI
// object yet, the menu not open). The caller keeps its own "HUDMenu" string.
GFxMovieRoot* GetHUDMovieRoot(const BSFixedString& hudMenuName) noexcept;

}  // namespace lw::widget

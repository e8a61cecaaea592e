#pragma once
// What F4SE calls for every menu movie it sets up: the plugin's native
// functions go into each movie, and the widget into the HUD's.
#include "game/abi.h"
#include "game/f4se.h"

namespace lw::widget {

inline constexpr const char* kWidgetLoaderMember = "LanternwickLoader";
inline constexpr const char* kWidgetMovie = "Lanternwick.swf";

// Always answers true.
bool LW_GAMECALL ScaleformCallback(game::GFxMovieView* view, game::GFxValue* pluginObject) noexcept;

}  // namespace lw::widget

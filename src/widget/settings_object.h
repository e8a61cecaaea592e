#pragma once
// The settings as the widget receives them: one plain movie object with the
// visibility flags, positions, opacities and scales (never the hotkey).
#include "widget/gfx_value.h"
#include "widget/movie_root.h"

namespace lw::settings {

inline constexpr const char* kSettingChangeEntry =
    "root.LanternwickLoader.content.onModSettingChange";

// Makes the settings object in the caller's movie, in the call's result.
void AnswerModSettings(widget::GFxMovieRoot* callerRoot, widget::GFxValue& result) noexcept;

// Re-reads the settings file and sends a fresh object to the HUD's widget.
// Nothing is sent when a scale fails to convert or the HUD is not open.
void PushModSettings() noexcept;

}  // namespace lw::settings

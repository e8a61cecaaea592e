#pragma once
// The item card: the rows array and the card object the widget shows for one
// item (the crosshair target or the quick container's selection).
#include <cstdint>

#include "game/abi.h"
#include "widget/gfx_value.h"
#include "widget/movie_root.h"

namespace lw::itemcard {

// Fills the caller's rows array and card object for `count` items of `form`
// with the stack's extra data list. Nothing is built when any input is null;
// an unsupported kind gets "type" and "formID" only. Every value the builder
// makes is released before it returns.
void LW_GAMECALL BuildItemCard(widget::GFxMovieRoot* root, widget::GFxValue* rows,
                               widget::GFxValue* card, void* form, void* extraDataList,
                               std::uint32_t count) noexcept;

}  // namespace lw::itemcard

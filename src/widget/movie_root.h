#pragma once
// A movie's root and the operations the plugin asks of it, called through the
// root's virtual table. Out values are released before the movie fills them;
// a null root does nothing and answers false.
#include <cstdint>

#include "game/f4se.h"
#include "widget/gfx_value.h"

namespace lw::widget {

using GFxMovieView = game::GFxMovieView;
struct GFxMovieRoot;  // the game's; only ever handled by pointer

// The view's root, or null for a null view.
GFxMovieRoot* MovieRootOf(GFxMovieView* view) noexcept;

// A movie String from the text; the caller need not keep the text.
void CreateString(GFxMovieRoot* root, GFxValue& out, const char* text) noexcept;
// A plain object (className null) or an instance of the named class.
void CreateObject(GFxMovieRoot* root, GFxValue& out, const char* className,
                  const GFxValue* arguments, std::uint32_t count) noexcept;
void CreateArray(GFxMovieRoot* root, GFxValue& out) noexcept;
// A function value that calls the handler.
void CreateFunction(GFxMovieRoot* root, GFxValue& out, void* handler, void* userData) noexcept;
// True when the path exists.
bool GetVariable(GFxMovieRoot* root, GFxValue& out, const char* path) noexcept;
// Calls the function at the path; result may be null.
bool Invoke(GFxMovieRoot* root, const char* path, GFxValue* result, const GFxValue* arguments,
            std::uint32_t count) noexcept;

}  // namespace lw::widget

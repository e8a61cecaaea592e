/*
 * Makes and releases pooled narrow strings through the game's calls; each make needs one matching
 * release.
 */
#include "widget/game_string.h"

#include "address/entry_points.h"

namespace lw::widget {

BSFixedString& MakeGameString(BSFixedString& string, const char* text) noexcept {
  ep::BSFixedString::ctor(&string, text);
  return string;
}

void ReleaseGameString(BSFixedString& string) noexcept { ep::BSFixedString::Release(&string); }

}  // namespace lw::widget

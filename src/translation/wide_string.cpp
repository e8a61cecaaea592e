/*
 * Makes and releases the translator's wide strings through the game's own pool calls.
 */
#include "translation/wide_string.h"

#include "address/entry_points.h"

namespace lw::translation {

void MakeWideGameString(WideGameString& string, const char16_t* text) noexcept {
  ep::BSFixedString::ctor_w(&string, text);
}

void ReleaseWideGameString(WideGameString& string) noexcept {
  ep::BSFixedString::Release(&string);
  // Cleared so the record no longer points at an entry it has given back.
  string.entry = nullptr;
}

}  // namespace lw::translation

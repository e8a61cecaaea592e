#pragma once
// The game's pooled wide strings (the translator's keys and texts): one
// pointer to a pool entry, released with the same call as a narrow one.
#include <cstddef>

namespace lw::translation {

struct WideGameString {
  const void* entry = nullptr;
};
static_assert(sizeof(WideGameString) == sizeof(void*));
static_assert(offsetof(WideGameString, entry) == 0);

// From a terminated UTF-16 text.
void MakeWideGameString(WideGameString& string, const char16_t* text) noexcept;
void ReleaseWideGameString(WideGameString& string) noexcept;

}  // namespace lw::translation

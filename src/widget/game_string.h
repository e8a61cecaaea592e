#pragma once
// The game's pooled strings. Equal texts share one pool entry, so two game
// strings are equal exactly when their entry pointers are.
#include <cstddef>

namespace lw::widget {

// One pointer, as the game lays it out. Never copied: each made string is
// released once by whoever made it.
struct BSFixedString {
  const void* entry = nullptr;

  BSFixedString() = default;
  BSFixedString(const BSFixedString&) = delete;
  BSFixedString& operator=(const BSFixedString&) = delete;
};
static_assert(sizeof(BSFixedString) == sizeof(void*));
static_assert(offsetof(BSFixedString, entry) == 0);

BSFixedString& MakeGameString(BSFixedString& string, const char* text) noexcept;
void ReleaseGameString(BSFixedString& string) noexcept;

// Made and released within one scope.
class ScopedGameString {
 public:
  explicit ScopedGameString(const char* text) noexcept { MakeGameString(string_, text); }
  ~ScopedGameString() { ReleaseGameString(string_); }
  ScopedGameString(const ScopedGameString&) = delete;
  ScopedGameString& operator=(const ScopedGameString&) = delete;

  const BSFixedString& Get() const { return string_; }

 private:
  BSFixedString string_;
};

// Made once and kept for the life of the process: the strings a function
// needs on every call ("HUDMenu"), held in a function-local static.
class KeptGameString {
 public:
  explicit KeptGameString(const char* text) noexcept { MakeGameString(string_, text); }
  KeptGameString(const KeptGameString&) = delete;
  KeptGameString& operator=(const KeptGameString&) = delete;

  const BSFixedString& Get() const { return string_; }

 private:
  BSFixedString string_;
};

}  // namespace lw::widget

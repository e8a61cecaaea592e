/*
 * Finds a view's movie root and calls its virtual functions by slot number. Operations that fill a
 * value release its old contents before they check the root. With a null root, a managed out value
 * therefore ends up Undefined, while a plain one keeps what it had.
 */
#include "widget/movie_root.h"

#include <cstddef>

#include "game/field.h"
#include "game/vcall.h"

namespace lw::widget {
namespace {

using ViewRoot = game::Field<GFxMovieRoot*, 0x18>;

// Slots of the movie root's virtual table.
constexpr std::size_t kCreateString = 44;
constexpr std::size_t kCreateObject = 46;
constexpr std::size_t kCreateArray = 47;
constexpr std::size_t kCreateFunction = 48;
constexpr std::size_t kGetVariable = 50;
constexpr std::size_t kInvoke = 57;

}  // namespace

GFxMovieRoot* MovieRootOf(GFxMovieView* view) noexcept {
  // A null view gives a null root, which the functions below accept, so a caller can pass the
  // answer straight on.
  return view ? ViewRoot::Read(view) : nullptr;
}

void CreateString(GFxMovieRoot* root, GFxValue& out, const char* text) noexcept {
  ReleaseManaged(out);
  if (!root) return;
  game::VCall<void>(root, kCreateString, &out, text);
}

void CreateObject(GFxMovieRoot* root, GFxValue& out, const char* className,
                  const GFxValue* arguments, std::uint32_t count) noexcept {
  ReleaseManaged(out);
  if (!root) return;
  // Counts travel as full registers so the movie may read them at any width.
  game::VCall<void>(root, kCreateObject, &out, className, arguments,
                    static_cast<std::uint64_t>(count));
}

void CreateArray(GFxMovieRoot* root, GFxValue& out) noexcept {
  ReleaseManaged(out);
  if (!root) return;
  game::VCall<void>(root, kCreateArray, &out);
}

void CreateFunction(GFxMovieRoot* root, GFxValue& out, void* handler, void* userData) noexcept {
  ReleaseManaged(out);
  if (!root) return;
  // The handler is passed on as it is; its reference count is not changed here.
  game::VCall<void>(root, kCreateFunction, &out, handler, userData);
}

bool GetVariable(GFxMovieRoot* root, GFxValue& out, const char* path) noexcept {
  ReleaseManaged(out);
  if (!root) return false;
  return game::VCall<bool>(root, kGetVariable, &out, path);
}

bool Invoke(GFxMovieRoot* root, const char* path, GFxValue* result, const GFxValue* arguments,
            std::uint32_t count) noexcept {
  // Done before the root check, so an earlier managed result is gone even when the answer is
  // false. The Invoke on a GFxValue checks its interface first and then leaves the result alone.
  if (result) ReleaseManaged(*result);
  if (!root) return false;
  return game::VCall<bool>(root, kInvoke, path, result, arguments,
                           static_cast<std::uint64_t>(count));
}

}  // namespace lw::widget

/*
 * Fills, reads and releases the game's value records, and forwards object operations to the movie.
 * Every setter takes the same path: ReleaseManaged gives back a held reference, then SetKind
 * overwrites the type and data words. The object operations hand the value's interface and data
 * word to the game. The typed member helpers build a temporary in a ScopedValue, which releases it
 * on return.
 */
#include "widget/gfx_value.h"

#include <cstring>

#include "address/entry_points.h"
#include "game/truncate.h"
#include "log/log.h"
#include "widget/movie_root.h"

namespace lw::widget {
namespace {

constexpr const char* kModule = "widget/gfx_value.cpp";

namespace oi = ep::GFxValue::ObjectInterface;

// Replaces the whole type word, managed flag included, so a reference still held here would be
// lost; callers release first.
void SetKind(GFxValue& value, GFxKind kind, std::uint64_t data) {
  value.type = static_cast<std::uint32_t>(kind);
  value.data = data;
}

std::uint64_t PointerBits(const void* p) {
  return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
}

// Kind() masks the managed flag out, so a managed display object still matches: 0x4A & 0x8F is
// 0x0A, which is 10.
bool IsDisplayObject(const GFxValue& value) { return value.Kind() == GFxKind::kDisplayObject; }

}  // namespace

void ReleaseManaged(GFxValue& value) noexcept {
  if (!value.IsManaged()) return;
  // Without an interface there is nobody to give the reference back to.
  if (value.objectInterface) {
    oi::ReleaseManaged_Internal(value.objectInterface, &value, value.ObjectData());
  }
  value.objectInterface = nullptr;
  // This also drops the managed flag, so a second release, such as the one in ScopedValue's
  // destructor, returns at once.
  value.type = static_cast<std::uint32_t>(GFxKind::kUndefined);
}

void SetNull(GFxValue& value) noexcept {
  ReleaseManaged(value);
  SetKind(value, GFxKind::kNull, 0);
}

void SetBool(GFxValue& value, bool b) noexcept {
  ReleaseManaged(value);
  SetKind(value, GFxKind::kBool, b ? 1 : 0);
}

void SetInt(GFxValue& value, std::int32_t i) noexcept {
  ReleaseManaged(value);
  // The unsigned cast keeps the sign out of the upper half: -1 is stored as 0x00000000FFFFFFFF,
  // and GetInt turns it back into -1.
  SetKind(value, GFxKind::kInt, static_cast<std::uint32_t>(i));
}

void SetUInt(GFxValue& value, std::uint32_t u) noexcept {
  ReleaseManaged(value);
  SetKind(value, GFxKind::kUInt, u);
}

void SetNumber(GFxValue& value, double number) noexcept {
  ReleaseManaged(value);
  std::uint64_t bits;
  // Copies the bit pattern; a plain conversion to an integer would store 1.5 as 1.
  std::memcpy(&bits, &number, sizeof bits);
  SetKind(value, GFxKind::kNumber, bits);
}

void SetString(GFxValue& value, const char* text) noexcept {
  ReleaseManaged(value);
  SetKind(value, GFxKind::kString, PointerBits(text));
}

std::int32_t GetInt(const GFxValue& value) noexcept {
  switch (value.Kind()) {
    case GFxKind::kBool:
      // Only the low byte counts, so a data word of 0x100 reads as 0.
      return (value.data & 0xFF) != 0 ? 1 : 0;
    case GFxKind::kInt:
    case GFxKind::kUInt:
      // A UInt above 0x7FFFFFFF comes out negative: 0xFFFFFFFF gives -1.
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(value.data));
    case GFxKind::kNumber: {
      double number;
      std::memcpy(&number, &value.data, sizeof number);
      return game::TruncateToInt32(number);
    }
    default:
      AssertionFailed(kModule, __LINE__, "GFxValue::GetInt: bad type");
  }
}

const char* GetStringText(const GFxValue& value) noexcept {
  if (value.Kind() != GFxKind::kString) return nullptr;
  auto p = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(value.data));
  if (!value.IsManaged()) return p;
  // A movie string holds the address of the place that holds its text.
  if (!p) return nullptr;
  const char* text;
  std::memcpy(&text, p, sizeof text);
  return text;
}

bool SetMember(GFxValue& object, const char* name, const GFxValue& value) noexcept {
  if (!object.objectInterface) return false;
  return oi::SetMember(object.objectInterface, object.ObjectData(), name, &value,
                       IsDisplayObject(object));
}

bool GetMember(GFxValue& object, const char* name, GFxValue& out) noexcept {
  if (!object.objectInterface) return false;
  // out must not be the object itself: releasing a managed value clears the interface that the
  // next line reads.
  ReleaseManaged(out);
  return oi::GetMember(object.objectInterface, object.ObjectData(), name, &out,
                       IsDisplayObject(object));
}

bool HasMember(GFxValue& object, const char* name) noexcept {
  if (!object.objectInterface) return false;
  return oi::HasMember(object.objectInterface, object.ObjectData(), name);
}

bool PushBack(GFxValue& array, const GFxValue& value) noexcept {
  if (!array.objectInterface) return false;
  return oi::PushBack(array.objectInterface, array.ObjectData(), &value);
}

bool Invoke(GFxValue& object, const char* name, GFxValue* result, const GFxValue* arguments,
            std::uint32_t count) noexcept {
  if (!object.objectInterface) return false;
  if (result) ReleaseManaged(*result);
  return oi::Invoke(object.objectInterface, object.ObjectData(), result, name, arguments, count,
                    IsDisplayObject(object));
}

void SetMemberUInt(GFxValue& object, const char* name, std::uint32_t u) noexcept {
  ScopedValue value;
  SetUInt(value.Get(), u);
  SetMember(object, name, value.Get());
}

void SetMemberBool(GFxValue& object, const char* name, bool b) noexcept {
  ScopedValue value;
  SetBool(value.Get(), b);
  SetMember(object, name, value.Get());
}

void SetMemberString(GFxValue& object, GFxMovieRoot* root, const char* name,
                     const char* text) noexcept {
  ScopedValue value;
  // With a null root the value stays Undefined, and the member is then set to that.
  CreateString(root, value.Get(), text);
  SetMember(object, name, value.Get());
}

}  // namespace lw::widget

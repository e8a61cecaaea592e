#pragma once
// Scaleform values as the game lays them out, and the operations on them.
// Values the plugin makes live in one scope: ScopedValue and ValueArray
// release what they hold on every way out, and nothing here copies a value
// (a copy would share the movie's reference without counting it).
#include <cstddef>
#include <cstdint>

namespace lw::widget {

// The value's kind is the type word masked with kKindMask; kManagedFlag marks
// a value that holds a reference inside the movie.
enum class GFxKind : std::uint32_t {
  kUndefined = 0,
  kNull = 1,
  kBool = 2,
  kInt = 3,
  kUInt = 4,
  kNumber = 5,
  kString = 6,
  kDisplayObject = 10,
};
inline constexpr std::uint32_t kKindMask = 0x8F;
inline constexpr std::uint32_t kManagedFlag = 0x40;

// The game's 32-byte value record. Every member starts zero (Undefined).
struct GFxValue {
  void* objectInterface = nullptr;  // the movie's, for values that live in the movie
  std::uint32_t type = 0;
  std::uint32_t padding = 0;
  std::uint64_t data = 0;  // bool, 32-bit integer, double, text or the movie's reference
  std::uint64_t reserved = 0;

  GFxValue() = default;
  GFxValue(const GFxValue&) = delete;
  GFxValue& operator=(const GFxValue&) = delete;

  GFxKind Kind() const { return static_cast<GFxKind>(type & kKindMask); }
  bool IsManaged() const { return (type & kManagedFlag) != 0; }
  // The movie's reference to an object, as the object interface wants it.
  void* ObjectData() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(data)); }
};
static_assert(offsetof(GFxValue, objectInterface) == 0x00);
static_assert(offsetof(GFxValue, type) == 0x08);
static_assert(offsetof(GFxValue, data) == 0x10);
static_assert(offsetof(GFxValue, reserved) == 0x18);
static_assert(sizeof(GFxValue) == 32);

// Gives a managed value's reference back to the movie, leaving it Undefined
// without an object interface (the data word stays as it was). A plain value
// is left untouched.
void ReleaseManaged(GFxValue& value) noexcept;

// Each setter releases what the value held first.
void SetNull(GFxValue& value) noexcept;
void SetBool(GFxValue& value, bool b) noexcept;
void SetInt(GFxValue& value, std::int32_t i) noexcept;
void SetUInt(GFxValue& value, std::uint32_t u) noexcept;
void SetNumber(GFxValue& value, double number) noexcept;
// An unmanaged String: the text is the caller's and must outlive the value.
void SetString(GFxValue& value, const char* text) noexcept;

// Bool, Int, UInt or Number as a signed 32-bit value (Numbers truncated
// toward zero); any other kind is a violated invariant and ends the process.
std::int32_t GetInt(const GFxValue& value) noexcept;
// The text of a String, managed or not; null for any other kind.
const char* GetStringText(const GFxValue& value) noexcept;

// The object operations go through the value's object interface; a value
// without one (a plain value, or an object that was never made) answers
// false without reaching the game.
bool SetMember(GFxValue& object, const char* name, const GFxValue& value) noexcept;
bool GetMember(GFxValue& object, const char* name, GFxValue& out) noexcept;
bool HasMember(GFxValue& object, const char* name) noexcept;
bool PushBack(GFxValue& array, const GFxValue& value) noexcept;
bool Invoke(GFxValue& object, const char* name, GFxValue* result, const GFxValue* arguments,
            std::uint32_t count) noexcept;

struct GFxMovieRoot;
void SetMemberUInt(GFxValue& object, const char* name, std::uint32_t u) noexcept;
void SetMemberBool(GFxValue& object, const char* name, bool b) noexcept;
// The text becomes a movie string, so the caller need not keep it.
void SetMemberString(GFxValue& object, GFxMovieRoot* root, const char* name,
                     const char* text) noexcept;

// One value owned by the enclosing scope.
class ScopedValue {
 public:
  ScopedValue() = default;
  ~ScopedValue() { ReleaseManaged(value_); }
  ScopedValue(const ScopedValue&) = delete;
  ScopedValue& operator=(const ScopedValue&) = delete;

  GFxValue& Get() { return value_; }
  GFxValue* Ptr() { return &value_; }

 private:
  GFxValue value_;
};
static_assert(sizeof(ScopedValue) == sizeof(GFxValue));

// Consecutive values, as argument lists are passed, owned by the enclosing
// scope. They are released last first, as C++ destroys an array.
template <std::size_t N>
class ValueArray {
 public:
  static_assert(N > 0);
  ValueArray() = default;
  ~ValueArray() {
    for (std::size_t i = N; i > 0; --i) ReleaseManaged(values_[i - 1]);
  }
  ValueArray(const ValueArray&) = delete;
  ValueArray& operator=(const ValueArray&) = delete;

  static constexpr std::uint32_t Size() { return static_cast<std::uint32_t>(N); }
  // Indices are fixed at compile time, so none can fall outside the array.
  template <std::size_t I>
  GFxValue& At() {
    static_assert(I < N);
    return values_[I];
  }
  const GFxValue* Data() const { return values_; }

 private:
  GFxValue values_[N];
};

}  // namespace lw::widget

/*
 * Checks how a GFxValue, a type word with a managed flag beside a data word and an interface
 * pointer, is set, read, released and handed to the movie's object operations. A fake interface
 * stands in for the game: MakeManaged ties a value to it, and the calls that reach it are logged
 * in order in its calls list. The tests mostly act on a value and then compare that list and the
 * value's raw fields, so both what the game is told and what stays behind are pinned. The last
 * tests cover a string made by a movie root and the scoped holders, whose release comes from
 * leaving a scope.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

#include "test_widget_fakes.h"
#include "widget/gfx_value.h"
#include "widget/movie_root.h"

namespace {

using lw::widget::GFxKind;
using lw::widget::GFxValue;
using lw_test::Bits;
using lw_test::FakeObjectInterface;

constexpr std::uint32_t kObjectCode = 8;  // some kind the movie gives its objects
// The object operations turn this kind into the displayObject flag they pass on; kObjectCode gives
// false.
constexpr std::uint32_t kDisplayObjectCode = 10;
// Both 32-bit halves are non-zero and differ, so a data word cut to 32 bits on its way to the
// interface fails the comparison.
constexpr std::uint64_t kObjectData = 0x1234567800ABCDEFull;

std::uint32_t Code(GFxKind kind) { return static_cast<std::uint32_t>(kind); }

TEST(GFxValue, StartsAsThirtyTwoZeroBytes) {
  GFxValue value;
  unsigned char bytes[sizeof value];
  // Copying the raw bytes out also covers whatever the field checks below do not name.
  std::memcpy(bytes, &value, sizeof value);
  for (unsigned char b : bytes) EXPECT_EQ(b, 0);
  EXPECT_EQ(value.Kind(), GFxKind::kUndefined);
  EXPECT_FALSE(value.IsManaged());
}

// A release passes the interface, the value's own address and its data word to the game, then
// clears the interface and the type. The data word stays as it was, so after a release only the
// type tells that it no longer counts.
TEST(GFxValue, ReleaseGivesManagedReferenceBackAndKeepsDataWord) {
  FakeObjectInterface movie;
  GFxValue value;
  movie.MakeManaged(value, kObjectCode, kObjectData);

  lw::widget::ReleaseManaged(value);

  // ASSERT rather than EXPECT: with an empty list the test must stop here, since the lines below
  // index calls[0].
  ASSERT_EQ(movie.calls.size(), 1u);
  EXPECT_EQ(movie.calls[0].op, "release");
  EXPECT_EQ(movie.calls[0].objectInterface, movie.Interface());
  EXPECT_EQ(movie.calls[0].valueAddress, &value);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(movie.calls[0].data), kObjectData);
  EXPECT_EQ(value.objectInterface, nullptr);
  EXPECT_EQ(value.type, Code(GFxKind::kUndefined));
  EXPECT_EQ(value.data, kObjectData);

  // Released once: a second release has nothing left to give back.
  lw::widget::ReleaseManaged(value);
  EXPECT_EQ(movie.calls.size(), 1u);
}

// The managed flag in the type decides whether there is something to release, not the interface
// pointer. Going by the pointer would give back a reference that a plain Int does not hold.
TEST(GFxValue, ReleaseLeavesPlainValuesUntouched) {
  FakeObjectInterface movie;
  GFxValue value;
  lw::widget::SetInt(value, -42);
  // A plain value that happens to carry an interface is still plain.
  value.objectInterface = movie.Interface();

  lw::widget::ReleaseManaged(value);

  EXPECT_TRUE(movie.calls.empty());
  EXPECT_EQ(value.objectInterface, movie.Interface());
  EXPECT_EQ(value.type, Code(GFxKind::kInt));
  EXPECT_EQ(lw::widget::GetInt(value), -42);
}

TEST(GFxValue, ManagedValueWithoutInterfaceIsClearedWithoutCallingTheGame) {
  FakeObjectInterface movie;
  GFxValue value;
  // The flag is set by hand while the interface stays null, so there is nobody to call; the
  // release must still bring the type back to Undefined.
  value.type = kObjectCode | lw::widget::kManagedFlag;
  value.data = kObjectData;

  lw::widget::ReleaseManaged(value);

  EXPECT_TRUE(movie.calls.empty());
  EXPECT_EQ(value.type, Code(GFxKind::kUndefined));
}

// The value starts out managed in each case. A setter that stored its kind first would overwrite
// the managed flag, find nothing to release and leak the movie's reference, which would show as an
// empty call list.
TEST(GFxValue, EverySetterReleasesFirstThenStoresItsKind) {
  static const char kText[] = "text";
  struct Case {
    const char* name;
    std::function<void(GFxValue&)> set;
    GFxKind kind;
    // The whole 64-bit word expected afterwards. The value held kObjectData before, so
    // SetBool(true) must give exactly 1 with no old upper bytes left, and SetInt(-1) must give
    // 0xFFFFFFFF, not sign-extended to 64 bits.
    std::uint64_t data;
  };
  const Case cases[] = {
      {"SetNull", [](GFxValue& v) { lw::widget::SetNull(v); }, GFxKind::kNull, 0},
      {"SetBool(true)", [](GFxValue& v) { lw::widget::SetBool(v, true); }, GFxKind::kBool, 1},
      {"SetBool(false)", [](GFxValue& v) { lw::widget::SetBool(v, false); }, GFxKind::kBool, 0},
      {"SetInt(-1)", [](GFxValue& v) { lw::widget::SetInt(v, -1); }, GFxKind::kInt, 0xFFFFFFFFu},
      {"SetUInt(4e9)", [](GFxValue& v) { lw::widget::SetUInt(v, 4000000000u); }, GFxKind::kUInt,
       4000000000u},
      {"SetNumber(-2.5)", [](GFxValue& v) { lw::widget::SetNumber(v, -2.5); }, GFxKind::kNumber,
       Bits(-2.5)},
      {"SetString", [](GFxValue& v) { lw::widget::SetString(v, kText); }, GFxKind::kString,
       reinterpret_cast<std::uintptr_t>(kText)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeObjectInterface movie;
    GFxValue value;
    movie.MakeManaged(value, kObjectCode, kObjectData);

    c.set(value);

    ASSERT_EQ(movie.calls.size(), 1u);
    EXPECT_EQ(movie.calls[0].op, "release");
    EXPECT_EQ(value.objectInterface, nullptr);
    EXPECT_EQ(value.type, Code(c.kind));  // plain: no managed flag
    EXPECT_EQ(value.data, c.data);
    EXPECT_EQ(value.reserved, 0u);
  }
}

// A Number is cut toward zero, so 2.9 gives 2 and -2.9 gives -2; NaN and numbers beyond 32 bits
// give INT32_MIN. A UInt keeps its bits: 4000000000 - 4294967296 = -294967296. The managed flag is
// left out when the kind is chosen.
TEST(GFxValue, GetIntReadsEachNumericKind) {
  struct Case {
    const char* name;
    std::uint32_t type;
    std::uint64_t data;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"Number 2.9", Code(GFxKind::kNumber), Bits(2.9), 2},
      {"Number -2.9", Code(GFxKind::kNumber), Bits(-2.9), -2},
      {"Number NaN", Code(GFxKind::kNumber), Bits(std::nan("")), INT32_MIN},
      {"Number 1e10", Code(GFxKind::kNumber), Bits(1e10), INT32_MIN},
      {"Number -2147483648.5", Code(GFxKind::kNumber), Bits(-2147483648.5), INT32_MIN},
      {"Bool true", Code(GFxKind::kBool), 1, 1},
      // Only the first byte carries a Bool.
      {"Bool, high bytes set", Code(GFxKind::kBool), 0xFF00, 0},
      {"Bool 2", Code(GFxKind::kBool), 2, 1},
      {"Int -5", Code(GFxKind::kInt), 0xFFFFFFFBu, -5},
      // Only the low 32 bits of an Int are its value.
      {"Int, high word set", Code(GFxKind::kInt), 0xDEAD000000000009ull, 9},
      {"UInt 4e9", Code(GFxKind::kUInt), 4000000000u, static_cast<std::int32_t>(-294967296)},
      {"Int with the managed flag", Code(GFxKind::kInt) | lw::widget::kManagedFlag, 48, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GFxValue value;
    // The fields are written directly because the cases need words the setters would not store,
    // such as a Bool of 0xFF00.
    value.type = c.type;
    value.data = c.data;
    EXPECT_EQ(lw::widget::GetInt(value), c.expected);
  }
}

TEST(GFxValueDeathTest, GetIntOfAnotherKindIsAnAssertion) {
  static const char kText[] = "48";
  for (std::uint32_t type : {Code(GFxKind::kUndefined), Code(GFxKind::kString), kObjectCode}) {
    SCOPED_TRACE(type);
    GFxValue value;
    value.type = type;
    // The data word points at real digits, so the String case shows that text is not parsed as a
    // number but ends in the assertion like the other two kinds.
    value.data = reinterpret_cast<std::uintptr_t>(kText);
    // The report goes to the log's standard output; the death test reads stderr.
    EXPECT_EXIT(
        {
          dup2(STDERR_FILENO, STDOUT_FILENO);
          lw::widget::GetInt(value);
        },
        testing::ExitedWithCode(3),
        R"(Assertion failed in widget/gfx_value\.cpp \([0-9]+\): GFxValue::GetInt: bad type)");
  }
}

TEST(GFxValue, StringTextComesThroughTheManagedIndirection) {
  FakeObjectInterface movie;
  static const char kPlain[] = "plain";
  static const char kHeld[] = "held by the movie";
  // A managed String's data word holds the address of a char pointer, not of the text. This
  // variable is that extra step: the data word leads to place, and place leads to kHeld.
  const char* place = kHeld;

  GFxValue plain;
  lw::widget::SetString(plain, kPlain);
  // Both sides are const char*, so this compares addresses: the getter must return the very
  // pointer that was stored, not a copy of the text.
  EXPECT_EQ(lw::widget::GetStringText(plain), kPlain);

  GFxValue managed;
  movie.MakeManaged(managed, Code(GFxKind::kString), reinterpret_cast<std::uintptr_t>(&place));
  EXPECT_EQ(lw::widget::GetStringText(managed), kHeld);

  GFxValue number;
  lw::widget::SetNumber(number, 1.0);
  EXPECT_EQ(lw::widget::GetStringText(number), nullptr);
  // With no place to look in, the getter must answer null instead of following the pointer.
  managed.data = 0;
  EXPECT_EQ(lw::widget::GetStringText(managed), nullptr);
}

TEST(GFxValue, ObjectOperationsPassInterfaceDataAndDisplayObjectFlag) {
  for (std::uint32_t code : {kObjectCode, kDisplayObjectCode}) {
    SCOPED_TRACE(code);
    const bool display = code == kDisplayObjectCode;
    FakeObjectInterface movie;
    GFxValue object;
    movie.MakeManaged(object, code, kObjectData);
    GFxValue member;
    lw::widget::SetUInt(member, 640);
    GFxValue out;
    GFxValue result;
    GFxValue arguments[2];
    lw::widget::SetInt(arguments[0], 0);

    EXPECT_TRUE(lw::widget::SetMember(object, "x", member));
    EXPECT_TRUE(lw::widget::GetMember(object, "description", out));
    EXPECT_TRUE(lw::widget::HasMember(object, "description"));
    EXPECT_TRUE(lw::widget::PushBack(object, member));
    EXPECT_TRUE(lw::widget::Invoke(object, "getChildAt", &result, arguments, 2));

    // Exactly five: out and result start as Undefined, so no release is logged between the
    // operations and the indexes below match the order of the calls.
    ASSERT_EQ(movie.calls.size(), 5u);
    const char* ops[] = {"set", "get", "has", "push", "invoke"};
    for (std::size_t i = 0; i < 5; ++i) {
      SCOPED_TRACE(ops[i]);
      const lw_test::InterfaceCall& call = movie.calls[i];
      EXPECT_EQ(call.op, ops[i]);
      EXPECT_EQ(call.objectInterface, movie.Interface());
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(call.data), kObjectData);
    }
    // HasMember and PushBack take no flag.
    EXPECT_EQ(movie.calls[0].displayObject, display);
    EXPECT_EQ(movie.calls[1].displayObject, display);
    EXPECT_EQ(movie.calls[4].displayObject, display);
    EXPECT_EQ(movie.calls[0].name, "x");
    EXPECT_EQ(movie.calls[0].valueAddress, &member);
    EXPECT_EQ(movie.calls[0].valueType, Code(GFxKind::kUInt));
    EXPECT_EQ(movie.calls[0].valueData, 640u);
    EXPECT_EQ(movie.calls[1].valueAddress, &out);
    // GetInt asserts on Undefined, which out was before, so the 7 can only come from the fake
    // filling it in.
    EXPECT_EQ(lw::widget::GetInt(out), 7);
    EXPECT_EQ(movie.calls[3].valueAddress, &member);
    EXPECT_EQ(movie.calls[4].name, "getChildAt");
    // The arguments go over as the address of the first one plus a count, without being copied
    // elsewhere.
    EXPECT_EQ(movie.calls[4].valueAddress, &arguments[0]);
    EXPECT_EQ(movie.calls[4].count, 2u);
    EXPECT_EQ(lw::widget::GetInt(result), 2);
  }
}

TEST(GFxValue, ObjectOperationsOnAValueWithoutInterfaceNeverReachTheGame) {
  FakeObjectInterface movie;
  GFxValue never;  // an object that was never made
  GFxValue plain;
  lw::widget::SetInt(plain, 1);
  for (GFxValue* object : {&never, &plain}) {
    GFxValue out;
    EXPECT_FALSE(lw::widget::SetMember(*object, "x", plain));
    EXPECT_FALSE(lw::widget::GetMember(*object, "x", out));
    EXPECT_FALSE(lw::widget::HasMember(*object, "x"));
    EXPECT_FALSE(lw::widget::PushBack(*object, plain));
    EXPECT_FALSE(lw::widget::Invoke(*object, "load", nullptr, nullptr, 0));
    // These two helpers return nothing to check here, so they only have to come back without an
    // interface to call.
    lw::widget::SetMemberUInt(*object, "x", 1);
    lw::widget::SetMemberBool(*object, "x", true);
    EXPECT_EQ(out.type, Code(GFxKind::kUndefined));
  }
  EXPECT_TRUE(movie.calls.empty());
}

TEST(GFxValue, AnswersOfTheGameComeBack) {
  FakeObjectInterface movie;
  movie.answer = false;
  GFxValue object;
  movie.MakeManaged(object, kObjectCode, kObjectData);
  GFxValue plain;
  EXPECT_FALSE(lw::widget::SetMember(object, "x", plain));
  EXPECT_FALSE(lw::widget::HasMember(object, "x"));
  EXPECT_FALSE(lw::widget::Invoke(object, "load", nullptr, nullptr, 0));
  // The three calls did arrive, which tells the game's own false apart from the false given when
  // there is no interface.
  EXPECT_EQ(movie.calls.size(), 3u);
}

// The game writes over the out value, so a reference still held there would be lost. Each release
// must therefore come just before the call that fills the same value.
TEST(GFxValue, OutValuesAreReleasedBeforeTheGameFillsThem) {
  FakeObjectInterface movie;
  GFxValue object;
  movie.MakeManaged(object, kObjectCode, kObjectData);
  GFxValue out;
  movie.MakeManaged(out, kObjectCode, 0x99);
  GFxValue result;
  movie.MakeManaged(result, kObjectCode, 0x98);

  lw::widget::GetMember(object, "description", out);
  lw::widget::Invoke(object, "f", &result, nullptr, 0);

  ASSERT_EQ(movie.calls.size(), 4u);
  EXPECT_EQ(movie.calls[0].op, "release");
  EXPECT_EQ(movie.calls[0].valueAddress, &out);
  EXPECT_EQ(movie.calls[1].op, "get");
  EXPECT_EQ(movie.calls[2].op, "release");
  EXPECT_EQ(movie.calls[2].valueAddress, &result);
  EXPECT_EQ(movie.calls[3].op, "invoke");
  EXPECT_EQ(movie.calls[3].count, 0u);
}

TEST(GFxValue, MemberHelpersSetAPlainValueOfTheirKind) {
  FakeObjectInterface movie;
  GFxValue object;
  movie.MakeManaged(object, kObjectCode, kObjectData);

  lw::widget::SetMemberUInt(object, "formID", 0xFFFFFFF6u);
  lw::widget::SetMemberBool(object, "isTagged", true);

  ASSERT_EQ(movie.calls.size(), 2u);  // plain temporaries: nothing to release
  EXPECT_EQ(movie.calls[0].name, "formID");
  EXPECT_EQ(movie.calls[0].valueType, Code(GFxKind::kUInt));
  // The temporary is gone by now, so the check uses the type and data the fake noted during the
  // call, not the value's address.
  EXPECT_EQ(movie.calls[0].valueData, 0xFFFFFFF6u);
  EXPECT_EQ(movie.calls[1].name, "isTagged");
  EXPECT_EQ(movie.calls[1].valueType, Code(GFxKind::kBool));
  EXPECT_EQ(movie.calls[1].valueData, 1u);
}

// A movie root whose only operation is CreateString (slot 44), which makes a
// managed String of the fake interface.
struct StringMakingRoot {
  // Has to stay the first field: the root is passed off as a GFxMovieRoot, whose operations are
  // found through the table pointer at its start.
  const void* const* vtable;
  FakeObjectInterface* movie;
  std::string lastText;

  // A static function with an explicit self, so that its plain address can sit in a table slot and
  // be called as the game's method would be.
  static void LW_GAMECALL CreateString(void* self, GFxValue* out, const char* text) {
    auto* root = static_cast<StringMakingRoot*>(self);
    root->lastText = text;
    root->movie->MakeManaged(*out, Code(GFxKind::kString), 0x5151);
  }
};

// The made string must still be managed when it is set and be released only after that; 0x5151 in
// the release shows that the string was given back and not the object.
TEST(GFxValue, SetMemberStringMakesAMovieStringSetsItAndReleasesIt) {
  FakeObjectInterface movie;
  const void* table[58] = {};
  table[44] = reinterpret_cast<const void*>(&StringMakingRoot::CreateString);
  StringMakingRoot root{table, &movie, ""};
  GFxValue object;
  movie.MakeManaged(object, kObjectCode, kObjectData);

  std::string text = "Pipe Pistol";
  lw::widget::SetMemberString(object, reinterpret_cast<lw::widget::GFxMovieRoot*>(&root), "text",
                              text.c_str());

  EXPECT_EQ(root.lastText, "Pipe Pistol");
  ASSERT_EQ(movie.calls.size(), 2u);
  EXPECT_EQ(movie.calls[0].op, "set");
  EXPECT_EQ(movie.calls[0].name, "text");
  EXPECT_EQ(movie.calls[0].valueType, Code(GFxKind::kString) | lw::widget::kManagedFlag);
  EXPECT_EQ(movie.calls[1].op, "release");
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(movie.calls[1].data), 0x5151u);
}

TEST(ScopedValue, ReleasesOnEveryWayOut) {
  FakeObjectInterface movie;
  {
    lw::widget::ScopedValue value;
    movie.MakeManaged(value.Get(), kObjectCode, 1);
  }
  try {
    lw::widget::ValueArray<3> values;
    movie.MakeManaged(values.At<0>(), kObjectCode, 2);
    lw::widget::SetInt(values.At<1>(), 5);  // plain: nothing to give back
    movie.MakeManaged(values.At<2>(), kObjectCode, 3);
    // Unwinding has to destroy the array before the handler runs, so its two managed values are
    // released without any explicit call.
    throw std::runtime_error("unwind");
  } catch (const std::runtime_error&) {
  }
  ASSERT_EQ(movie.calls.size(), 3u);
  // The array's values go last first.
  const std::uintptr_t released[] = {1, 3, 2};
  // Data 1 comes from the single value's scope; then At<2>, holding 3, goes before At<0>, holding
  // 2. The plain At<1> leaves no entry.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(movie.calls[i].op, "release");
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(movie.calls[i].data), released[i]);
  }
}

}  // namespace

/*
 * Calls the function handlers as the game does, through the table whose address is in an object's
 * first eight bytes, and checks what they leave in the result. The handlers take their inputs from
 * entry-point slots, the movie view and the global settings record, so each test prepares those
 * first. FakeObjectInterface logs the releases and member writes that follow, and FakeMovie
 * supplies the object that the settings are written into.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "address/entry_points.h"
#include "settings/settings.h"
#include "test_widget_fakes.h"
#include "widget/function_handler.h"
#include "widget/native_functions.h"

namespace {

using lw::widget::GFxFunctionHandler;
using lw::widget::GFxKind;
using lw::widget::GFxValue;
using lw_test::Bits;
using lw_test::FakeObjectInterface;
using lw_test::SlotOverride;

using Destructor = void*(LW_GAMECALL*)(void* self, unsigned int flags);
using InvokeFn = void(LW_GAMECALL*)(void* self, void* args);

// Entry i of an object's table as the game reads it (i = -1: the type record).
std::uintptr_t TableEntry(const void* object, int i) {
  // The object is read as raw bytes, so the test depends on the layout in memory and not on the
  // C++ declaration. Index -1 reads the eight bytes just before the first slot.
  const unsigned char* table;
  std::memcpy(&table, object, sizeof table);
  std::uintptr_t entry;
  std::memcpy(&entry, table + 8 * i, sizeof entry);
  return entry;
}

// The game calls slot 1 with the handler and the call record.
void CallThroughTable(void* handler, GFxFunctionHandler::Args& args) {
  // The handler is passed explicitly as the first argument, since a call through a table slot does
  // not supply it.
  reinterpret_cast<InvokeFn>(TableEntry(handler, 1))(handler, &args);
}

std::int32_t RefCount(const void* handler) {
  std::int32_t count;
  // The count follows directly after the eight-byte table pointer.
  std::memcpy(&count, static_cast<const unsigned char*>(handler) + 8, sizeof count);
  return count;
}

template <class H>
void* Handler() {
  return &lw::widget::FunctionHandlerCache::Instance<H>();
}

TEST(FunctionHandler, EachClassHasOneInstanceWithAnMsvcTable) {
  void* handlers[] = {Handler<lw::widget::Lanternwick_OnModSettingChange>(),
                      Handler<lw::widget::Lanternwick_IsInPowerArmorMode>(),
                      Handler<lw::widget::Lanternwick_GetModSettings>()};
  EXPECT_EQ(handlers[0], Handler<lw::widget::Lanternwick_OnModSettingChange>());
  EXPECT_EQ(handlers[1], Handler<lw::widget::Lanternwick_IsInPowerArmorMode>());
  EXPECT_EQ(handlers[2], Handler<lw::widget::Lanternwick_GetModSettings>());
  EXPECT_NE(handlers[0], handlers[1]);
  EXPECT_NE(handlers[1], handlers[2]);
  // Slot 1 must differ between classes, or both handlers would run the same function.
  EXPECT_NE(TableEntry(handlers[0], 1), TableEntry(handlers[1], 1));
  for (void* h : handlers) {
    EXPECT_EQ(RefCount(h), 1);
    EXPECT_EQ(TableEntry(h, -1), 0u) << "no run-time type record to misread";
    // The deleting destructor answers the object and frees nothing: the
    // instance stays usable.
    auto destroy = reinterpret_cast<Destructor>(TableEntry(h, 0));
    // In the MSVC convention flag 1 asks for the memory to be freed after destruction. These
    // instances are shared and not the game's to free, so the request must have no effect.
    EXPECT_EQ(destroy(h, 1), h);
    EXPECT_EQ(RefCount(h), 1);
  }
}

struct Player {
  static inline bool inPowerArmor = false;
  static inline void* seen = nullptr;
  static bool LW_GAMECALL IsInPowerArmorMode(void* player) {
    seen = player;
    return inPowerArmor;
  }
};

TEST(IsInPowerArmorMode, AnswersABoolInEveryCase) {
  struct Case {
    const char* name;
    bool hasPlayer;
    bool inPowerArmor;
    bool expected;
  };
  // The first row sets inPowerArmor although there is no player, so its false answer must come
  // from the missing player and not from the query.
  const Case cases[] = {
      {"no player yet", false, true, false},
      {"player outside power armor", true, false, false},
      {"player in power armor", true, true, true},
  };
  SlotOverride query(lw::ep::PlayerCharacter::IsInPowerArmorMode, &Player::IsInPowerArmorMode);
  int playerObject = 0;
  void* player = nullptr;
  // The slot holds the address of the variable, so each row can change the player without a new
  // override.
  SlotOverride g_player(lw::ep::g_player, &player);
  void* handler = Handler<lw::widget::Lanternwick_IsInPowerArmorMode>();

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fake for each row starts with an empty call list, which the count of one release below
    // relies on.
    FakeObjectInterface movie;
    player = c.hasPlayer ? &playerObject : nullptr;
    Player::inPowerArmor = c.inPowerArmor;
    // Cleared so that the player seen in an earlier row cannot satisfy this one.
    Player::seen = nullptr;
    GFxValue result;
    // Whatever the movie left in the result is given back first.
    movie.MakeManaged(result, 8, 0x77);
    GFxFunctionHandler::Args args{&result, nullptr, nullptr, nullptr, nullptr, 0};

    CallThroughTable(handler, args);

    EXPECT_EQ(result.type, static_cast<std::uint32_t>(GFxKind::kBool));
    EXPECT_EQ(result.data, c.expected ? 1u : 0u);
    EXPECT_EQ(Player::seen, c.hasPlayer ? &playerObject : nullptr);
    // The old managed value is released once. The Bool that replaces it is not managed and needs
    // no release of its own.
    ASSERT_EQ(movie.calls.size(), 1u);
    EXPECT_EQ(movie.calls[0].op, "release");
  }
}

// A movie view and its root, whose only operation is CreateObject (slot 46).
struct FakeMovie {
  unsigned char view[0x20] = {};
  // Only slot 46 is filled. A call through another slot would go to a null address and end the
  // test.
  const void* table[58] = {};
  // The table pointer comes first, as in a game object. The owner behind it leads the static
  // CreateObject back to its FakeMovie, so the movie must stay where it was built.
  struct Root {
    const void* const* vtable;
    FakeMovie* owner;
  } root{table, this};
  FakeObjectInterface* objects = nullptr;
  int creates = 0;
  bool classNameWasNull = false;
  bool argumentsWereNull = false;
  // Starts at a value the handler should not pass, so the 0 expected later must have come from the
  // call.
  std::uint64_t count = 99;

  explicit FakeMovie(FakeObjectInterface& o) : objects(&o) {
    table[46] = reinterpret_cast<const void*>(&CreateObject);
    void* r = &root;
    std::memcpy(view + 0x18, &r, sizeof r);
  }
  static void LW_GAMECALL CreateObject(void* self, GFxValue* out, const char* className,
                                       const GFxValue* arguments, std::uint64_t count) {
    FakeMovie* movie = static_cast<Root*>(self)->owner;
    ++movie->creates;
    movie->classNameWasNull = className == nullptr;
    movie->argumentsWereNull = arguments == nullptr;
    movie->count = count;
    // MakeManaged records no call, so the list holds only what the handler itself does with the
    // new object.
    movie->objects->MakeManaged(*out, 8, 0x5E77);
  }
};

struct Member {
  const char* name;
  GFxKind kind;
  std::uint64_t data;
};

TEST(GetModSettings, AnswersTheFifteenMembersInTheCallingMovie) {
  lw::settings::SettingsRecord& s = lw::settings::Settings();
  // The record is shared by the whole program, so it is copied here and put back right after the
  // call. That comes before any check, so a failed assertion cannot leave the test values behind.
  const lw::settings::SettingsRecord saved = s;
  // Neighbouring switches get opposite values, so two of them swapped would show.
  s.bShowCrosshair = true;
  s.bSpecialItemIconVisible = false;
  s.bCrosshairItemCardVisible = true;
  s.bQuickContainerItemCardVisible = false;
  s.bBriefItemInfoWidgetVisible = true;
  s.iQuickUseHotkey = 48;
  s.iCrosshairItemCardCoordX = -10;
  s.iCrosshairItemCardCoordY = 320;
  s.iQuickContainerItemCardCoordX = 0;
  s.iBriefItemInfoWidgetCoordX = INT32_MIN;
  s.iBriefItemInfoWidgetCoordY = INT32_MAX;
  // 0.7 has no exact float form. Widened to double it is 0.699999988079071, which is the number
  // expected below.
  s.fCrosshairItemCardScale = 0.7f;
  s.fQuickContainerItemCardScale = 1.25f;
  s.fBriefItemInfoWidgetScale = 1.0f;

  FakeObjectInterface objects;
  FakeMovie movie(objects);
  GFxValue result;
  GFxFunctionHandler::Args args{&result, reinterpret_cast<lw::widget::GFxMovieView*>(movie.view),
                                nullptr, nullptr,
                                nullptr, 0};
  CallThroughTable(Handler<lw::widget::Lanternwick_GetModSettings>(), args);
  s = saved;

  EXPECT_EQ(movie.creates, 1);
  EXPECT_TRUE(movie.classNameWasNull);
  EXPECT_TRUE(movie.argumentsWereNull);
  EXPECT_EQ(movie.count, 0u);
  // The object stays in the result for the movie.
  EXPECT_EQ(result.data, 0x5E77u);
  EXPECT_TRUE(result.IsManaged());

  // The rows are in the order of the calls. Signed coordinates arrive as 32-bit unsigned values:
  // -10 becomes 4294967296 - 10 = 4294967286. INT32_MIN must give 0x80000000 with the upper half
  // of the data zero, so a sign-extended value would fail.
  const Member expected[] = {
      {"bShowCrosshair", GFxKind::kBool, 1},
      {"bSpecialItemIconVisible", GFxKind::kBool, 0},
      {"bCrosshairItemCardVisible", GFxKind::kBool, 1},
      {"bQuickContainerItemCardVisible", GFxKind::kBool, 0},
      {"bBriefItemInfoWidgetVisible", GFxKind::kBool, 1},
      {"iCrosshairItemCardCoordX", GFxKind::kUInt, 4294967286u},
      {"iCrosshairItemCardCoordY", GFxKind::kUInt, 320},
      {"iQuickContainerItemCardCoordX", GFxKind::kUInt, 0},
      {"iBriefItemInfoWidgetCoordX", GFxKind::kUInt, 0x80000000u},
      {"iBriefItemInfoWidgetCoordY", GFxKind::kUInt, 0x7FFFFFFFu},
      {"fCrosshairItemCardAlpha", GFxKind::kNumber, Bits(1.0)},
      {"fCrosshairItemCardScale", GFxKind::kNumber, Bits(0.699999988079071)},
      {"fQuickContainerItemCardAlpha", GFxKind::kNumber, Bits(1.0)},
      {"fQuickContainerItemCardScale", GFxKind::kNumber, Bits(1.25)},
      {"fBriefItemInfoWidgetScale", GFxKind::kNumber, Bits(1.0)},
  };
  // The sizes are asserted, not just expected, because the loop indexes calls by the row number.
  ASSERT_EQ(objects.calls.size(), std::size(expected));  // no hotkey, no releases
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].name);
    const lw_test::InterfaceCall& call = objects.calls[i];
    EXPECT_EQ(call.op, "set");
    EXPECT_EQ(call.name, expected[i].name);
    // Each member must be written to the object CreateObject handed out, recognised by its data.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(call.data), 0x5E77u);
    EXPECT_EQ(call.valueType, static_cast<std::uint32_t>(expected[i].kind));
    EXPECT_EQ(call.valueData, expected[i].data);
  }
}

}  // namespace

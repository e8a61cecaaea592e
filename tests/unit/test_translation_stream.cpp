// The resource stream wrapper: its table in MSVC's layout, each entry
// forwarding to the game's method, and the plain base table after Destroy.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "address/entry_points.h"
#include "game/vcall.h"
#include "translation/resource_stream.h"
#include "translation_fakes.h"

namespace {

using lw::translation::BSResourceNiBinaryStream;
using lw_test::TranslationSlot;

// Record of what reached the game's methods. The fixture routes the stream's entry points to the
// plain functions below, which report through a global pointer because they carry no state of
// their own. Names accumulate in call order, while the other fields keep only the latest value.
struct Calls {
  std::vector<std::string> names;
  const void* object = nullptr;
  std::int64_t delta = 0;
  void* argument = nullptr;
  std::uint64_t bytes = 0;
};
Calls* g_calls = nullptr;

// Dereferences the global unchecked, so the functions below may run only while a fixture has it
// set.
void Note(const char* name, const void* object) {
  g_calls->names.push_back(name);
  g_calls->object = object;
}
// Writes nothing into the object, so a table pointer found there afterwards was set by the
// wrapper.
void* LW_GAMECALL Construct(void* s, const char*, std::uint32_t, std::uint32_t, bool) {
  Note("Construct", s);
  return s;
}
void LW_GAMECALL Destroy(void* s) { Note("Destroy", s); }
bool LW_GAMECALL IsValid(void* s) {
  Note("IsValid", s);
  return true;
}
void LW_GAMECALL Seek(void* s, std::int64_t delta) {
  Note("Seek", s);
  g_calls->delta = delta;
}
void LW_GAMECALL Unk04(void* s, void* argument) {
  Note("Unk_04", s);
  g_calls->argument = argument;
}
std::uint64_t LW_GAMECALL Read(void* s, void*, std::uint64_t bytes) {
  Note("Read", s);
  g_calls->bytes = bytes;
  // Differs from the byte counts the test passes, so seeing 7 proves that the method's own result
  // came back. Write returns 9 for the same reason.
  return 7;
}
std::uint64_t LW_GAMECALL Write(void* s, const void*, std::uint64_t bytes) {
  Note("Write", s);
  g_calls->bytes = bytes;
  return 9;
}

class StreamTableTest : public ::testing::Test {
 protected:
  StreamTableTest() { g_calls = &calls_; }
  ~StreamTableTest() override { g_calls = nullptr; }

  Calls calls_;
  TranslationSlot construct_{lw::ep::BSResourceNiBinaryStream::Construct, &Construct};
  TranslationSlot destroy_{lw::ep::BSResourceNiBinaryStream::Destroy, &Destroy};
  TranslationSlot isValid_{lw::ep::BSResourceNiBinaryStream::IsValid, &IsValid};
  TranslationSlot seek_{lw::ep::BSResourceNiBinaryStream::Seek, &Seek};
  TranslationSlot unk04_{lw::ep::BSResourceNiBinaryStream::Unk_04, &Unk04};
  TranslationSlot read_{lw::ep::BSResourceNiBinaryStream::Read, &Read};
  TranslationSlot write_{lw::ep::BSResourceNiBinaryStream::Write, &Write};
};

TEST_F(StreamTableTest, EveryEntryForwardsToTheGamesMethod) {
  using lw::game::VCall;
  {
    BSResourceNiBinaryStream stream("Interface\\Translations\\x.txt");
    void* self = &stream;
    EXPECT_EQ(calls_.names, std::vector<std::string>{"Construct"});
    EXPECT_EQ(stream.vtable, &BSResourceNiBinaryStream::kTable.destructor);

    EXPECT_TRUE(VCall<bool>(self, 1));
    int marker = 0;
    // A negative distance shows that the sign survives the forwarding.
    VCall<void>(self, 2, std::int64_t{-3});
    EXPECT_EQ(calls_.delta, -3);
    std::uint64_t position = 0x1234;
    // The offset counts from the start of the object, but body begins after the 8-byte table
    // pointer, hence the subtraction.
    std::memcpy(stream.body + (lw::translation::kStreamPositionOffset - 8), &position,
                sizeof position);
    // Entry 3 reads the position from the object without calling the game, so the list of names
    // below has nothing between Seek and Unk_04.
    EXPECT_EQ(VCall<std::uint64_t>(self, 3), 0x1234u);
    VCall<void>(self, 4, static_cast<void*>(&marker));
    EXPECT_EQ(calls_.argument, &marker);
    char buffer[4];
    EXPECT_EQ(VCall<std::uint64_t>(self, 5, static_cast<void*>(buffer), std::uint64_t{2}), 7u);
    EXPECT_EQ(stream.Read(buffer, 2), 7u);  // the object's own entry 5
    EXPECT_EQ(VCall<std::uint64_t>(self, 6, static_cast<const void*>(buffer), std::uint64_t{3}),
              9u);
    EXPECT_EQ(calls_.bytes, 3u);
    EXPECT_EQ(calls_.object, self);
    EXPECT_EQ(calls_.names, (std::vector<std::string>{"Construct", "IsValid", "Seek", "Unk_04",
                                                      "Read", "Read", "Write"}));

    // Entry 0 without the free flag: the game's destroy, then a plain base stream.
    VCall<void*>(self, 0, 0u);
    EXPECT_EQ(calls_.names.back(), "Destroy");
    EXPECT_EQ(stream.vtable, &BSResourceNiBinaryStream::kBaseTable.destructor);
    // The base table still reports the stored position, but it says the stream is invalid and
    // reads 0 bytes.
    EXPECT_EQ(VCall<std::uint64_t>(self, 3), 0x1234u);
    EXPECT_FALSE(VCall<bool>(self, 1));
    EXPECT_EQ(VCall<std::uint64_t>(self, 5, static_cast<void*>(buffer), std::uint64_t{2}), 0u);
    calls_.names.clear();
    // Construct again so that leaving the scope has a stream to destroy.
    new (&stream) BSResourceNiBinaryStream("again");
  }
  // Checked after the scope closes, since the destructor of the rebuilt stream adds the single
  // "Destroy" there.
  EXPECT_EQ(calls_.names, (std::vector<std::string>{"Construct", "Destroy"}));
}

}  // namespace

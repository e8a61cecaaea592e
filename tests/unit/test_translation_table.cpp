// The translator's table: insertion into the game's chained layout and growth.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "translation/translation_table.h"
#include "translation_fakes.h"

namespace {

using lw::translation::GrowTranslationTable;
using lw::translation::InsertTranslation;
using lw::translation::kAlreadyPresent;
using lw::translation::kInserted;
using lw::translation::kNoRoom;
using lw::translation::TranslationEntry;
using lw_test::FakeTranslator;
using lw_test::FindTranslation;
using lw_test::TranslationGame;

// The keys are made-up addresses that are compared and hashed but not read. Adding one to n keeps
// Key(0) at 0x1000 instead of null, which FindTranslation answers with null at once.
const void* Key(int n) { return reinterpret_cast<const void*>(std::uintptr_t{0x1000} * (n + 1)); }
const void* Text(int n) { return reinterpret_cast<const void*>(std::uintptr_t{0x9000} + 8 * n); }

// game_ puts the fake heap and hash into the entry-point slots for the length of one test, and
// translator_ holds the table, which starts without an array. Each test gets a new fixture, so
// counters such as game_.frees start at zero.
class TranslationTableTest : public ::testing::Test {
 protected:
  // Keys hash to the home entries the test gives them.
  void Homes(std::map<int, std::uint32_t> homes) {
    homes_ = std::move(homes);
    // The lambda reads homes_ at each call, so insertion and the lookup in FindTranslation agree
    // on a key's home. A test must therefore set the homes before its first insertion.
    game_.hash = [this](std::uint64_t v) {
      for (const auto& [n, home] : homes_)
        if (reinterpret_cast<std::uintptr_t>(Key(n)) == v) return home;
      return static_cast<std::uint32_t>(v >> 12);
    };
  }
  // Uses the fake's own lookup, so an index shows that the key can be reached from its home, not
  // merely that it lies somewhere in the array. An absent key gives -1.
  std::ptrdiff_t IndexOf(const void* key) {
    const TranslationEntry* entry = FindTranslation(table(), key, game_.hash);
    return entry ? entry - table().entries : -1;
  }
  lw::translation::TranslationTable& table() { return translator_.Table(); }

  TranslationGame game_;
  FakeTranslator translator_;
  std::map<int, std::uint32_t> homes_;
};

TEST_F(TranslationTableTest, WithoutAnArrayThereIsNoRoom) {
  EXPECT_EQ(InsertTranslation(&table(), Key(0), Text(0)), kNoRoom);
  EXPECT_EQ(table().capacity, 0u);
}

TEST_F(TranslationTableTest, FirstGrowthMakesEightFreeEntries) {
  ASSERT_TRUE(GrowTranslationTable(&table()));
  EXPECT_EQ(table().capacity, 8u);
  EXPECT_EQ(table().freeCount, 8u);
  EXPECT_EQ(table().freeOffset, 8u);
  // A null next link marks a free entry. The fake heap fills new blocks with 0xCD, so these nulls
  // must have been written by the growth.
  for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(table().entries[i].next, nullptr);
  EXPECT_EQ(game_.frees, 0);
}

TEST_F(TranslationTableTest, ChainCases) {
  // Keys 0, 1 and 3 share home 3. Key 2 gets home 7 because that is the first entry the free
  // cursor hands out, so key 1 will already be sitting there.
  Homes({{0, 3}, {1, 3}, {2, 7}, {3, 3}});
  ASSERT_TRUE(GrowTranslationTable(&table()));
  TranslationEntry* e = table().entries;

  // A free home takes the pair, and ends its chain.
  ASSERT_EQ(InsertTranslation(&table(), Key(0), Text(0)), kInserted);
  EXPECT_EQ(e[3].key, Key(0));
  EXPECT_EQ(e[3].next, table().endOfChain);
  EXPECT_EQ(table().freeCount, 7u);

  // Same chain: the new pair goes into the free entry below the cursor, second in the chain.
  ASSERT_EQ(InsertTranslation(&table(), Key(1), Text(1)), kInserted);
  // The cursor starts at 8, one past the last entry, and steps down before it is used, which gives
  // entry 7.
  EXPECT_EQ(table().freeOffset, 7u);
  EXPECT_EQ(e[7].key, Key(1));
  EXPECT_EQ(e[3].next, &e[7]);
  EXPECT_EQ(e[7].next, table().endOfChain);

  // Another chain's entry in the home: it moves out, the key takes its home.
  ASSERT_EQ(InsertTranslation(&table(), Key(2), Text(2)), kInserted);
  // Key 1 sits in entry 7 although its home is 3, so it gives way and goes to entry 6. The link
  // from entry 3 must follow it, or key 1 would drop out of its chain.
  EXPECT_EQ(table().freeOffset, 6u);
  EXPECT_EQ(e[7].key, Key(2));
  EXPECT_EQ(e[7].next, table().endOfChain);
  EXPECT_EQ(e[6].key, Key(1));
  EXPECT_EQ(e[3].next, &e[6]);

  // A third of the first chain goes in after the head.
  ASSERT_EQ(InsertTranslation(&table(), Key(3), Text(3)), kInserted);
  // The cursor moves from 6 to 5, and the chain now runs 3, 5, 6. Linking in after the head leaves
  // the rest of the chain untouched.
  EXPECT_EQ(e[3].next, &e[5]);
  EXPECT_EQ(e[5].next, &e[6]);

  EXPECT_EQ(IndexOf(Key(0)), 3);
  EXPECT_EQ(IndexOf(Key(1)), 6);
  EXPECT_EQ(IndexOf(Key(2)), 7);
  EXPECT_EQ(IndexOf(Key(3)), 5);
  // Four pairs use four of the eight entries; moving key 1 took up no extra one.
  EXPECT_EQ(table().freeCount, 4u);
  for (int n = 0; n < 4; ++n)
    EXPECT_EQ(FindTranslation(table(), Key(n), game_.hash)->translation, Text(n));
}

TEST_F(TranslationTableTest, APresentKeyKeepsItsFirstTranslation) {
  Homes({{0, 2}, {1, 2}});
  ASSERT_TRUE(GrowTranslationTable(&table()));
  ASSERT_EQ(InsertTranslation(&table(), Key(0), Text(0)), kInserted);
  ASSERT_EQ(InsertTranslation(&table(), Key(1), Text(1)), kInserted);
  // Key 0 is found in its home and key 1 further along the chain, so both places are searched for
  // duplicates before an entry is taken. The free count stays at 8 - 2 = 6.
  EXPECT_EQ(InsertTranslation(&table(), Key(0), Text(5)), kAlreadyPresent);
  EXPECT_EQ(InsertTranslation(&table(), Key(1), Text(6)), kAlreadyPresent);
  EXPECT_EQ(FindTranslation(table(), Key(0), game_.hash)->translation, Text(0));
  EXPECT_EQ(FindTranslation(table(), Key(1), game_.hash)->translation, Text(1));
  EXPECT_EQ(table().freeCount, 6u);
}

TEST_F(TranslationTableTest, GrowsToSixteenWhenFullAndKeepsEveryEntry) {
  ASSERT_TRUE(GrowTranslationTable(&table()));
  for (int n = 0; n < 8; ++n) ASSERT_EQ(InsertTranslation(&table(), Key(n), Text(n)), kInserted);
  EXPECT_EQ(table().freeCount, 0u);
  // Insertion into a full table reports kNoRoom and does not grow it; the caller grows the table
  // and then inserts the pair again.
  EXPECT_EQ(InsertTranslation(&table(), Key(8), Text(8)), kNoRoom);
  TranslationEntry* old = table().entries;
  ASSERT_TRUE(GrowTranslationTable(&table()));
  EXPECT_EQ(table().capacity, 16u);
  // The eight old pairs are placed again in the sixteen new entries, which leaves eight free.
  EXPECT_EQ(table().freeCount, 8u);
  // The old array has been given back by now, so its address is only compared, never followed.
  EXPECT_NE(table().entries, old);
  EXPECT_EQ(game_.frees, 1);
  EXPECT_EQ(game_.blocks.size(), 1u);
  ASSERT_EQ(InsertTranslation(&table(), Key(8), Text(8)), kInserted);
  for (int n = 0; n < 9; ++n) {
    const TranslationEntry* entry = FindTranslation(table(), Key(n), game_.hash);
    ASSERT_NE(entry, nullptr) << n;
    EXPECT_EQ(entry->translation, Text(n));
  }
}

TEST_F(TranslationTableTest, ARefusedGrowthLeavesTheTableAsItWas) {
  ASSERT_TRUE(GrowTranslationTable(&table()));
  for (int n = 0; n < 8; ++n) ASSERT_EQ(InsertTranslation(&table(), Key(n), Text(n)), kInserted);
  // The entries are copied by value, so a change made before the refusal would show. Comparing the
  // next links makes sense because the array must also stay at the same address.
  std::vector<TranslationEntry> before(table().entries, table().entries + 8);
  TranslationEntry* entries = table().entries;
  // Zero makes the fake heap refuse the very next allocation.
  game_.refuseAfter = 0;
  EXPECT_FALSE(GrowTranslationTable(&table()));
  EXPECT_EQ(table().entries, entries);
  EXPECT_EQ(table().capacity, 8u);
  EXPECT_EQ(table().freeCount, 0u);
  for (std::uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(entries[i].key, before[i].key);
    EXPECT_EQ(entries[i].translation, before[i].translation);
    EXPECT_EQ(entries[i].next, before[i].next);
  }
  // The old array may be given back only once the new one exists, so a refusal must free nothing.
  EXPECT_EQ(game_.frees, 0);
  for (int n = 0; n < 8; ++n) EXPECT_NE(FindTranslation(table(), Key(n), game_.hash), nullptr);
}

TEST_F(TranslationTableTest, ARefusedFirstGrowthLeavesNoArray) {
  game_.refuseAfter = 0;
  EXPECT_FALSE(GrowTranslationTable(&table()));
  EXPECT_EQ(table().entries, nullptr);
  EXPECT_EQ(table().capacity, 0u);
  // With no earlier array to keep, a refusal leaves the table in its starting state and no block
  // outstanding.
  EXPECT_TRUE(game_.blocks.empty());
}

}  // namespace

/*
 * Checks that strings and text obtained from the game are given back exactly as often as their
 * holders promise. Pool and Heap take the place of the game's functions through SlotOverride and
 * log into static members, because plain function pointers carry no object. The logs outlive a
 * test, so each test clears the ones it counts with, lets the holders go out of scope and then
 * compares.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "address/entry_points.h"
#include "test_widget_fakes.h"
#include "widget/game_string.h"
#include "widget/heap.h"

namespace {

using lw_test::SlotOverride;

// The string pool and the heap, keeping accounts.
struct Pool {
  static inline std::vector<std::string> made;
  static inline std::vector<const void*> released;
  static inline int entry = 0;

  static void* LW_GAMECALL Make(void* string, const char* text) {
    made.emplace_back(text);
    *static_cast<const void**>(string) = &entry;
    return string;
  }
  static void LW_GAMECALL Release(void* string) {
    // The entry is logged before the string is cleared; afterwards only null would be left to log.
    released.push_back(*static_cast<const void**>(string));
    *static_cast<const void**>(string) = nullptr;
  }
};

struct Heap {
  // Only the address matters: each call must pass on the heap that the g_mainHeap slot points to.
  static inline int heap = 0;
  static inline std::vector<void*> freed;
  static inline std::uint64_t askedSize = 0;
  static inline char block[16] = {};

  static void* LW_GAMECALL Allocate(void* h, std::uint64_t size, std::uint32_t alignment,
                                    bool aligned) {
    EXPECT_EQ(h, &heap);
    EXPECT_EQ(alignment, 0u);
    EXPECT_FALSE(aligned);
    askedSize = size;
    return block;
  }
  static void LW_GAMECALL Free(void* h, void* p, bool aligned) {
    EXPECT_EQ(h, &heap);
    EXPECT_FALSE(aligned);
    freed.push_back(p);
  }
};

TEST(GameString, ScopedStringIsReleasedOnceKeptStringNever) {
  SlotOverride ctor(lw::ep::BSFixedString::ctor, &Pool::Make);
  SlotOverride release(lw::ep::BSFixedString::Release, &Pool::Release);
  Pool::made.clear();
  Pool::released.clear();
  {
    lw::widget::ScopedGameString path("Interface\\Translations\\Lanternwick_en.txt");
    EXPECT_EQ(path.Get().entry, &Pool::entry);
    // Nothing may be released while the scoped string is still in use.
    EXPECT_TRUE(Pool::released.empty());
    lw::widget::KeptGameString hud("HUDMenu");
    EXPECT_EQ(hud.Get().entry, &Pool::entry);
  }
  EXPECT_EQ(Pool::made,
            (std::vector<std::string>{"Interface\\Translations\\Lanternwick_en.txt", "HUDMenu"}));
  // Both strings carry the same entry, so the length of the list is what counts: one release for
  // the scoped string and none for the kept one.
  EXPECT_EQ(Pool::released, (std::vector<const void*>{&Pool::entry}));
}

TEST(HeapTextBuffer, GivesItsTextBackToTheGameHeapOnce) {
  SlotOverride mainHeap(lw::ep::g_mainHeap, &Heap::heap);
  SlotOverride allocate(lw::ep::Heap::Allocate, &Heap::Allocate);
  SlotOverride free(lw::ep::Heap::Free, &Heap::Free);
  Heap::freed.clear();

  EXPECT_EQ(lw::widget::HeapAllocate(24), Heap::block);
  EXPECT_EQ(Heap::askedSize, 24u);

  // Static storage can stand for a heap block because the fake Free only logs the pointer.
  static char text[] = "Restores 20 Health.";
  {
    // A buffer the game never filled reads as an empty string, and neither Release nor the
    // destructor may call the heap for it.
    lw::widget::HeapTextBuffer empty;
    EXPECT_STREQ(empty.Text(), "");
    empty.Release();  // nothing to give back
  }
  EXPECT_TRUE(Heap::freed.empty());
  {
    lw::widget::HeapTextBuffer buffer;
    buffer.text = text;  // as the game fills it
    // Any nonzero value would do; it lets the check after Release show that the word is cleared
    // too.
    buffer.word = 0x00140013;
    EXPECT_STREQ(buffer.Text(), "Restores 20 Health.");
    buffer.Release();
    EXPECT_EQ(buffer.text, nullptr);
    EXPECT_EQ(buffer.word, 0u);
    EXPECT_STREQ(buffer.Text(), "");
  }
  {
    lw::widget::HeapTextBuffer left;
    left.text = text;
  }  // released on the way out
  // One entry comes from the explicit Release and one from the destructor of left. The destructor
  // of buffer finds a null text and adds no third.
  EXPECT_EQ(Heap::freed, (std::vector<void*>{text, text}));
}

}  // namespace

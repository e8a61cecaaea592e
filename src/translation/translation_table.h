#pragma once
// The game translator's table of translations, in the game's hash-table
// layout: a power-of-two array of 24-byte entries whose chains end at a
// marker, with colliding keys moved into free entries found by a cursor that
// walks down the array.
#include <cstddef>
#include <cstdint>

namespace lw::translation {

struct TranslationEntry {
  const void* key;          // wide game string
  const void* translation;  // wide game string
  TranslationEntry* next;   // null: free; the table's marker: last of its chain
};
static_assert(offsetof(TranslationEntry, translation) == 0x08);
static_assert(offsetof(TranslationEntry, next) == 0x10);
static_assert(sizeof(TranslationEntry) == 24);

struct TranslationTable {
  unsigned char unknown00[0x0C];
  std::uint32_t capacity;  // 0 without an array
  std::uint32_t freeCount;
  std::uint32_t freeOffset;
  TranslationEntry* endOfChain;
  unsigned char unknown20[0x08];
  TranslationEntry* entries;  // null until the first growth
};
static_assert(offsetof(TranslationTable, capacity) == 0x0C);
static_assert(offsetof(TranslationTable, freeCount) == 0x10);
static_assert(offsetof(TranslationTable, freeOffset) == 0x14);
static_assert(offsetof(TranslationTable, endOfChain) == 0x18);
static_assert(offsetof(TranslationTable, entries) == 0x28);

// The table lies this far into the translator.
inline constexpr std::size_t kTranslatorTableOffset = 0x20;

inline constexpr int kInserted = 1;
inline constexpr int kAlreadyPresent = -1;
inline constexpr int kNoRoom = 0;

// Stores the pair (the table then owns both strings) and answers kInserted;
// kAlreadyPresent when the key is there already, kNoRoom without an array or
// a free entry. Nothing is stored unless kInserted.
int InsertTranslation(TranslationTable* table, const void* key, const void* translation) noexcept;

// Doubles the table (8 entries the first time) and moves every entry over.
// False when the game heap cannot supply the new array; the table is then
// exactly as it was.
bool GrowTranslationTable(TranslationTable* table) noexcept;

}  // namespace lw::translation

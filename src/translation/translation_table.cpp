#include "translation/translation_table.h"

#include "address/entry_points.h"
#include "log/log.h"
#include "widget/heap.h"

namespace lw::translation {
namespace {

constexpr const char* kModule = "translation/translation_table.cpp";
constexpr std::uint32_t kFirstCapacity = 8;

std::uint32_t HomeIndex(const TranslationTable* table, const void* key) noexcept {
  std::uint32_t hash = 0;
  ep::CalculateCRC32_64(&hash, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key)),
                        0);
  return hash & (table->capacity - 1);
}

bool IsFree(const TranslationEntry& entry) noexcept { return entry.next == nullptr; }

// Places a key known to be absent; the caller has made sure of room.
void Place(TranslationTable* table, const void* key, const void* translation) noexcept {
  TranslationEntry* entries = table->entries;
  TranslationEntry* home = &entries[HomeIndex(table, key)];
  if (IsFree(*home)) {
    *home = {key, translation, table->endOfChain};
    --table->freeCount;
    return;
  }
  const std::uint32_t mask = table->capacity - 1;
  do {
    table->freeOffset = (table->freeOffset - 1) & mask;
  } while (!IsFree(entries[table->freeOffset]));
  TranslationEntry* spare = &entries[table->freeOffset];
  --table->freeCount;

  TranslationEntry* occupantHome = &entries[HomeIndex(table, home->key)];
  if (occupantHome == home) {
    // The occupant heads this chain: the new pair goes second.
    *spare = {key, translation, home->next};
    home->next = spare;
    return;
  }
  // The occupant belongs to another chain: it moves out, the key takes its home.
  TranslationEntry* before = occupantHome;
  while (before->next != home) before = before->next;
  *spare = *home;
  before->next = spare;
  *home = {key, translation, table->endOfChain};
}

}  // namespace

int InsertTranslation(TranslationTable* table, const void* key, const void* translation) noexcept {
  // A capacity of 0 with an array would mask every hash to the whole range.
  if (!table->entries || table->capacity == 0) return kNoRoom;
  TranslationEntry* home = &table->entries[HomeIndex(table, key)];
  if (!IsFree(*home)) {
    for (TranslationEntry* entry = home; entry != table->endOfChain; entry = entry->next)
      if (entry->key == key) return kAlreadyPresent;
    if (table->freeCount == 0) return kNoRoom;
  }
  Place(table, key, translation);
  return kInserted;
}

bool GrowTranslationTable(TranslationTable* table) noexcept {
  const std::uint32_t oldCapacity = table->capacity;
  // Past 2^31 entries the count no longer doubles in 32 bits.
  const std::uint32_t newCapacity =
      oldCapacity == 0 ? kFirstCapacity : (oldCapacity < 0x80000000u ? oldCapacity * 2 : 0);
  void* newEntries = newCapacity
                         ? widget::HeapAllocate(std::size_t{newCapacity} * sizeof(TranslationEntry))
                         : nullptr;
  if (!newEntries) {
    ReportAssertion(kModule, __LINE__, "newEntries");
    return false;
  }
  TranslationEntry* oldEntries = table->entries;
  table->entries = static_cast<TranslationEntry*>(newEntries);
  table->capacity = table->freeCount = table->freeOffset = newCapacity;
  for (std::uint32_t i = 0; i < newCapacity; ++i) table->entries[i] = {nullptr, nullptr, nullptr};
  if (!oldEntries) return true;
  for (std::uint32_t i = 0; i < oldCapacity; ++i)
    if (!IsFree(oldEntries[i])) Place(table, oldEntries[i].key, oldEntries[i].translation);
  widget::HeapFree(oldEntries);
  return true;
}

}  // namespace lw::translation

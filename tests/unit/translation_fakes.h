#pragma once
// The game's side of the translation loader, small enough for unit tests and
// the fuzz target: wide and narrow game strings with reference counts, a heap
// that can refuse, a hash the test chooses, a resource stream over files in
// memory, and the translator's table read back by its own lookup.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "address/entry_points.h"
#include "game/abi.h"
#include "translation/translation_table.h"

namespace lw_test {

// Puts an address into a slot for the fake's lifetime.
class TranslationSlot {
 public:
  template <class Fn>
  TranslationSlot(lw::game::SlotBase& slot, Fn* function) : slot_(slot), previous_(slot.Address()) {
    slot_.Set(reinterpret_cast<std::uintptr_t>(function));
  }
  TranslationSlot(lw::game::SlotBase& slot, std::uintptr_t address)
      : slot_(slot), previous_(slot.Address()) {
    slot_.Set(address);
  }
  ~TranslationSlot() { slot_.Set(previous_); }
  TranslationSlot(const TranslationSlot&) = delete;
  TranslationSlot& operator=(const TranslationSlot&) = delete;

 private:
  lw::game::SlotBase& slot_;
  std::uintptr_t previous_;
};

class TranslationGame {
 public:
  struct Entry {
    std::u16string wide;
    std::string narrow;
    bool isWide = false;
    int refs = 0;
  };

  TranslationGame()
      : ctorW_(lw::ep::BSFixedString::ctor_w, &CtorW),
        ctor_(lw::ep::BSFixedString::ctor, &Ctor),
        release_(lw::ep::BSFixedString::Release, &Release),
        allocate_(lw::ep::Heap::Allocate, &Allocate),
        free_(lw::ep::Heap::Free, &Free),
        mainHeap_(lw::ep::g_mainHeap, reinterpret_cast<std::uintptr_t>(&heapObject_)),
        crc_(lw::ep::CalculateCRC32_64, &Crc),
        construct_(lw::ep::BSResourceNiBinaryStream::Construct, &Construct),
        destroy_(lw::ep::BSResourceNiBinaryStream::Destroy, &Destroy),
        isValid_(lw::ep::BSResourceNiBinaryStream::IsValid, &IsValid),
        read_(lw::ep::BSResourceNiBinaryStream::Read, &Read),
        ini_(lw::ep::g_iniSettings, reinterpret_cast<std::uintptr_t>(&iniVariable_)),
        prefs_(lw::ep::g_iniPrefSettings, reinterpret_cast<std::uintptr_t>(&prefsVariable_)) {
    current_ = this;
  }
  ~TranslationGame() {
    for (void* block : blocks) std::free(block);
    current_ = nullptr;
  }
  TranslationGame(const TranslationGame&) = delete;
  TranslationGame& operator=(const TranslationGame&) = delete;

  // Data files by the path the plugin asks for.
  std::map<std::string, std::string> files;
  std::string lastPath;
  std::vector<std::string> paths;  // every path opened, in order
  int openStreams = 0;
  // The hash of a key's entry address; the game's CRC is replaced by any mix.
  std::function<std::uint32_t(std::uint64_t)> hash = [](std::uint64_t v) {
    v ^= v >> 33;
    v *= 0xFF51AFD7ED558CCDull;
    v ^= v >> 33;
    return static_cast<std::uint32_t>(v);
  };
  // Allocations left before one is refused; negative: none is.
  int refuseAfter = -1;
  std::set<void*> blocks;
  int frees = 0;
  void* iniVariable_ = nullptr;
  void* prefsVariable_ = nullptr;

  const void* Wide(const std::u16string& text) {
    auto it = byWide_.find(text);
    return it == byWide_.end() ? nullptr : it->second;
  }
  // References the plugin made, not counting those the table keeps.
  int RefsOf(const void* entry) const { return entry ? Find(entry)->refs : 0; }
  int NarrowRefs() const {
    int refs = 0;
    for (const auto& [p, e] : entries_)
      if (!e->isWide) refs += e->refs;
    return refs;
  }
  // Every wide reference is held by an entry of the table, once per place.
  bool WideRefsMatch(const lw::translation::TranslationTable& table) const {
    std::map<const void*, int> places;
    for (std::uint32_t i = 0; table.entries && i < table.capacity; ++i)
      if (table.entries[i].next) {
        if (table.entries[i].key) ++places[table.entries[i].key];
        if (table.entries[i].translation) ++places[table.entries[i].translation];
      }
    for (const auto& [p, e] : entries_)
      if (e->isWide && e->refs != (places.count(p) ? places.at(p) : 0)) return false;
    return true;
  }
  std::u16string TextOf(const void* entry) const { return entry ? Find(entry)->wide : u""; }

 private:
  static inline TranslationGame* current_ = nullptr;
  alignas(16) unsigned char heapObject_[64] = {};
  std::map<const void*, std::unique_ptr<Entry>> entries_;
  std::map<std::u16string, Entry*> byWide_;
  std::map<std::string, Entry*> byNarrow_;
  struct Stream {
    std::string bytes;
    bool valid = false;
    std::size_t position = 0;
  };
  std::map<const void*, Stream> streams_;

  Entry* Find(const void* entry) const { return entries_.at(entry).get(); }

  // Each fake has its slot's own type: the plugin calls through that type.
  static void* LW_GAMECALL CtorW(void* target, const char16_t* text) {
    auto* string = static_cast<void**>(target);
    std::u16string value;
    for (const char16_t* p = text; *p; ++p) value += *p;
    *string = nullptr;
    if (value.empty()) return string;
    auto& self = *current_;
    Entry*& entry = self.byWide_[value];
    if (!entry) {
      auto made = std::make_unique<Entry>();
      made->wide = value;
      made->isWide = true;
      entry = made.get();
      self.entries_.emplace(entry, std::move(made));
    }
    ++entry->refs;
    *string = entry;
    return string;
  }
  static void* LW_GAMECALL Ctor(void* target, const char* text) {
    auto* string = static_cast<void**>(target);
    std::string value = text ? text : "";
    *string = nullptr;
    if (value.empty()) return string;
    auto& self = *current_;
    Entry*& entry = self.byNarrow_[value];
    if (!entry) {
      auto made = std::make_unique<Entry>();
      made->narrow = value;
      entry = made.get();
      self.entries_.emplace(entry, std::move(made));
    }
    ++entry->refs;
    *string = entry;
    return string;
  }
  static void LW_GAMECALL Release(void* target) {
    auto* string = static_cast<void**>(target);
    if (*string) {
      Entry* entry = current_->Find(*string);
      if (entry->refs <= 0) std::abort();  // released twice
      --entry->refs;
    }
    *string = nullptr;
  }
  static void* LW_GAMECALL Allocate(void* heap, std::uint64_t size, std::uint32_t, bool) {
    auto& self = *current_;
    if (heap != self.heapObject_) std::abort();
    if (self.refuseAfter == 0) {
      self.refuseAfter = -1;
      return nullptr;
    }
    if (self.refuseAfter > 0) --self.refuseAfter;
    void* block = std::malloc(size ? size : 1);
    std::memset(block, 0xCD, size);
    self.blocks.insert(block);
    return block;
  }
  static void LW_GAMECALL Free(void* heap, void* block, bool) {
    auto& self = *current_;
    if (heap != self.heapObject_ || !self.blocks.erase(block)) std::abort();
    ++self.frees;
    std::free(block);
  }
  static void LW_GAMECALL Crc(std::uint32_t* out, std::uint64_t value, std::uint32_t seed) {
    if (seed != 0) std::abort();
    *out = current_->hash(value);
  }
  static void* LW_GAMECALL Construct(void* stream, const char* path, std::uint32_t, std::uint32_t,
                                     bool) {
    auto& self = *current_;
    self.lastPath = path;
    self.paths.push_back(path);
    Stream& s = self.streams_[stream];
    auto it = self.files.find(path);
    s.valid = it != self.files.end();
    if (s.valid) s.bytes = it->second;
    ++self.openStreams;
    return stream;
  }
  static void LW_GAMECALL Destroy(void* stream) {
    auto& self = *current_;
    if (!self.streams_.erase(stream)) std::abort();
    --self.openStreams;
  }
  static bool LW_GAMECALL IsValid(void* stream) { return current_->streams_.at(stream).valid; }
  static std::uint64_t LW_GAMECALL Read(void* stream, void* buffer, std::uint64_t bytes) {
    Stream& s = current_->streams_.at(stream);
    std::size_t n = std::min<std::size_t>(bytes, s.bytes.size() - s.position);
    std::memcpy(buffer, s.bytes.data() + s.position, n);
    s.position += n;
    return n;
  }

  TranslationSlot ctorW_, ctor_, release_, allocate_, free_, mainHeap_, crc_, construct_, destroy_,
      isValid_, read_, ini_, prefs_;
};

// The translator's table read back: the translation of a key, or null when
// the key is absent (the game's lookup).
inline const lw::translation::TranslationEntry* FindTranslation(
    const lw::translation::TranslationTable& table, const void* key,
    const std::function<std::uint32_t(std::uint64_t)>& hash) {
  if (!table.entries || !key) return nullptr;
  auto* entry = &table.entries[hash(reinterpret_cast<std::uintptr_t>(key)) & (table.capacity - 1)];
  if (!entry->next) return nullptr;
  for (std::uint32_t steps = 0; entry != table.endOfChain && steps <= table.capacity; ++steps) {
    if (entry->key == key) return entry;
    entry = entry->next;
  }
  return nullptr;
}

// A translator: the table 0x20 into it, with a marker of its own.
struct FakeTranslator {
  alignas(16) unsigned char bytes[0x60] = {};
  lw::translation::TranslationEntry marker{};
  FakeTranslator() { Table().endOfChain = &marker; }
  lw::translation::TranslationTable& Table() {
    return *reinterpret_cast<lw::translation::TranslationTable*>(
        bytes + lw::translation::kTranslatorTableOffset);
  }
};

// UCS-2 LE bytes of a text, with the byte-order mark first unless told not to.
inline std::string Ucs2(const std::u16string& text, bool mark = true) {
  std::string bytes = mark ? std::string("\xFF\xFE", 2) : std::string();
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

}  // namespace lw_test

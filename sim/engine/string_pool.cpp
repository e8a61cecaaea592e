/*
 * Stands in for the game's string pool, counting the plugin's references apart from the game's.
 * entries_ owns the entries under their own addresses, while byText_ and byWide_ only point at
 * them for lookup by content. Making a string finds or creates its entry and adds a reference;
 * releasing lowers a count but does not erase the entry, so a surplus release can still be named
 * in a fault. Entries go only in Reset. The pool has no mutex, so the fakes at the end enter it
 * through Guarded.
 */
#include "engine/string_pool.h"

#include <algorithm>
#include <cstring>

#include "engine/report.h"
#include "engine/text.h"

namespace sim {

// The plugin only ever compares entry pointers, so the entry's layout is ours.
struct StringPool::Entry {
  std::string text;
  std::uint32_t gameRefs = 0;
  std::uint32_t pluginRefs = 0;
  std::uint32_t leakedRefs = 0;  // reported as leaks; a late release is still welcome
  bool wide = false;
};

namespace {

// UTF-8 of UTF-16 units for the transcript; a lone surrogate shows as U+FFFD.
std::string Utf8Of(const std::u16string& units) {
  std::string out;
  auto put = [&](std::uint32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // For example U+00E9 becomes 0xC3 0xA9: 0xE9 >> 6 is 3, and 0xE9 & 0x3F is 0x29.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  };
  for (std::size_t i = 0; i < units.size(); ++i) {
    std::uint32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000) {
      // Each half carries ten bits. For D83D DE00, 0x3D << 10 is 0xF400 and the low half adds
      // 0x200, which with 0x10000 gives U+1F600.
      put(0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      // The low half is used up; without this step it would be shown again as a lone surrogate.
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      put(0xFFFD);
    } else {
      put(c);
    }
  }
  return out;
}

}  // namespace

StringPool& Strings() {
  static StringPool pool;
  return pool;
}

// Compares addresses without reading through the pointer, so a pointer that is no entry just gives
// null.
StringPool::Entry* StringPool::Find(const void* entry) const {
  auto it = entries_.find(entry);
  return it == entries_.end() ? nullptr : it->second.get();
}

// A new entry starts with no references; the caller adds the one it needs.
StringPool::Entry* StringPool::EntryFor(const std::string& text) {
  auto it = byText_.find(text);
  if (it != byText_.end()) return it->second;
  auto entry = std::make_unique<Entry>();
  entry->text = text;
  // Taken before the move below, which leaves the unique_ptr empty.
  Entry* raw = entry.get();
  entries_.emplace(raw, std::move(entry));
  byText_.emplace(text, raw);
  return raw;
}

const void* StringPool::Intern(const std::string& text) {
  if (text.empty()) return nullptr;
  Entry* entry = EntryFor(text);
  ++entry->gameRefs;
  return entry;
}

// An unknown entry or a count already at zero is ignored without a fault, unlike in PluginRelease.
void StringPool::GameRelease(const void* entry) {
  if (Entry* e = Find(entry); e && e->gameRefs > 0) --e->gameRefs;
}

void StringPool::PluginMake(void** string, const char* text) {
  if (!string) {
    ReportFault("BSFixedString::ctor was given no string to fill");
    return;
  }
  std::string value;
  // A null text skips the read and ends as the empty string without a fault; a text that cannot be
  // read has been reported by ReadGameText.
  if (text && !ReadGameText(text, &value, "BSFixedString::ctor")) {
    *string = nullptr;
    return;
  }
  if (value.empty()) {
    *string = nullptr;
    return;
  }
  Entry* entry = EntryFor(value);
  ++entry->pluginRefs;
  *string = entry;
}

void StringPool::PluginRelease(void** string) {
  if (!string) {
    ReportFault("BSFixedString::Release was given no string");
    return;
  }
  if (!*string) return;  // the empty string holds nothing
  Entry* entry = Find(*string);
  if (!entry) {
    ReportFault("BSFixedString::Release of a string that is no pool entry");
  } else if (entry->pluginRefs == 0 && entry->leakedRefs > 0) {
    // Held references are used up before leaked ones. With one of each, the first release takes
    // the held one, the second the leaked one, and a third is a fault.
    --entry->leakedRefs;
  } else if (entry->pluginRefs == 0) {
    // The caller's pointer is nulled below even after a fault, so this catches a second copy of
    // the pointer, not a repeated release through the same variable.
    ReportFault("BSFixedString::Release of \"" + entry->text +
                "\", which the plugin does not hold (released twice?)");
  } else {
    --entry->pluginRefs;
  }
  *string = nullptr;
}

// Moves one reference from the plugin to the game, so the plugin no longer has to release it.
bool StringPool::GameAdopts(const void* entry) {
  Entry* e = Find(entry);
  if (!e || e->pluginRefs == 0) return false;
  --e->pluginRefs;
  ++e->gameRefs;
  return true;
}

void StringPool::PluginMakeWide(void** string, const char16_t* text) {
  if (!string) {
    ReportFault("BSFixedString::ctor_w was given no string to fill");
    return;
  }
  *string = nullptr;
  // Null is a fault here, while PluginMake takes it as the empty string.
  if (!text) {
    ReportFault("BSFixedString::ctor_w was given a null text");
    return;
  }
  std::u16string value;
  for (std::size_t i = 0;; ++i) {
    // Counts units, not bytes: the terminator may be at index 65535 at the latest.
    if (i == kGameTextLimit) {
      ReportFault("BSFixedString::ctor_w was given a text without a terminator in its first " +
                  std::to_string(kGameTextLimit) + " units");
      return;
    }
    char16_t unit;
    // Copied bytewise because the plugin's pointer may not be aligned for char16_t.
    std::memcpy(&unit, reinterpret_cast<const unsigned char*>(text) + 2 * i, sizeof unit);
    if (unit == 0) break;
    value += unit;
  }
  if (value.empty()) return;
  // Wide entries are not entered in byText_, so the same text made narrow and wide gives two
  // different pointers.
  auto it = byWide_.find(value);
  Entry* entry;
  if (it != byWide_.end()) {
    entry = it->second;
  } else {
    auto made = std::make_unique<Entry>();
    made->text = Utf8Of(value);
    made->wide = true;
    entry = made.get();
    entries_.emplace(entry, std::move(made));
    byWide_.emplace(value, entry);
  }
  ++entry->pluginRefs;
  *string = entry;
}

const void* StringPool::FindWide(const std::u16string& text) const {
  auto it = byWide_.find(text);
  return it == byWide_.end() ? nullptr : it->second;
}

std::string StringPool::TextOf(const void* entry) const {
  Entry* e = Find(entry);
  return e ? e->text : std::string();
}

std::vector<std::string> StringPool::PluginHeld() const {
  // An entry with two plugin references is listed twice; leaked ones are left out.
  std::vector<std::string> held;
  for (const auto& [address, entry] : entries_)
    held.insert(held.end(), entry->pluginRefs, entry->text);
  std::sort(held.begin(), held.end());
  return held;
}

void StringPool::ForgivePluginExcept(const std::string& keep) {
  for (auto& [address, entry] : entries_)
    if (entry->text != keep) {
      // Moved rather than dropped: PluginHeld stops listing them, yet PluginRelease still accepts
      // their late release.
      entry->leakedRefs += entry->pluginRefs;
      entry->pluginRefs = 0;
    }
}

// Frees the entries, so a string made before the reset must not be used after it.
void StringPool::Reset() {
  byText_.clear();
  byWide_.clear();
  entries_.clear();
}

void* SIM_GAMECALL FakeBSFixedStringCtor(void** string, const char* text) noexcept {
  Guarded("BSFixedString::ctor", [&] { Strings().PluginMake(string, text); });
  return string;
}

void* SIM_GAMECALL FakeBSFixedStringCtorW(void** string, const char16_t* text) noexcept {
  Guarded("BSFixedString::ctor_w", [&] { Strings().PluginMakeWide(string, text); });
  return string;
}

void SIM_GAMECALL FakeBSFixedStringRelease(void** string) noexcept {
  Guarded("BSFixedString::Release", [&] { Strings().PluginRelease(string); });
}

}  // namespace sim

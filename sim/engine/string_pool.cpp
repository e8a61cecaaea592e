#include "engine/string_pool.h"

#include <algorithm>

#include "engine/report.h"
#include "engine/text.h"

namespace sim {

// The plugin only ever compares entry pointers, so the entry's layout is ours.
struct StringPool::Entry {
  std::string text;
  std::uint32_t gameRefs = 0;
  std::uint32_t pluginRefs = 0;
  std::uint32_t leakedRefs = 0;  // reported as leaks; a late release is still welcome
};

StringPool& Strings() {
  static StringPool pool;
  return pool;
}

StringPool::Entry* StringPool::Find(const void* entry) const {
  auto it = entries_.find(entry);
  return it == entries_.end() ? nullptr : it->second.get();
}

StringPool::Entry* StringPool::EntryFor(const std::string& text) {
  auto it = byText_.find(text);
  if (it != byText_.end()) return it->second;
  auto entry = std::make_unique<Entry>();
  entry->text = text;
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

void StringPool::GameRelease(const void* entry) {
  if (Entry* e = Find(entry); e && e->gameRefs > 0) --e->gameRefs;
}

void StringPool::PluginMake(void** string, const char* text) {
  if (!string) {
    ReportFault("BSFixedString::ctor was given no string to fill");
    return;
  }
  std::string value;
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
    --entry->leakedRefs;
  } else if (entry->pluginRefs == 0) {
    ReportFault("BSFixedString::Release of \"" + entry->text +
                "\", which the plugin does not hold (released twice?)");
  } else {
    --entry->pluginRefs;
  }
  *string = nullptr;
}

void StringPool::GameAdopts(const void* entry) {
  if (Entry* e = Find(entry); e && e->pluginRefs > 0) {
    --e->pluginRefs;
    ++e->gameRefs;
  }
}

std::string StringPool::TextOf(const void* entry) const {
  Entry* e = Find(entry);
  return e ? e->text : std::string();
}

std::vector<std::string> StringPool::PluginHeld() const {
  std::vector<std::string> held;
  for (const auto& [address, entry] : entries_)
    held.insert(held.end(), entry->pluginRefs, entry->text);
  std::sort(held.begin(), held.end());
  return held;
}

void StringPool::ForgivePluginExcept(const std::string& keep) {
  for (auto& [address, entry] : entries_)
    if (entry->text != keep) {
      entry->leakedRefs += entry->pluginRefs;
      entry->pluginRefs = 0;
    }
}

void StringPool::Reset() {
  byText_.clear();
  entries_.clear();
}

void* SIM_GAMECALL FakeBSFixedStringCtor(void** string, const char* text) noexcept {
  Guarded("BSFixedString::ctor", [&] { Strings().PluginMake(string, text); });
  return string;
}

void SIM_GAMECALL FakeBSFixedStringRelease(void** string) noexcept {
  Guarded("BSFixedString::Release", [&] { Strings().PluginRelease(string); });
}

}  // namespace sim

#include "address/parsed_pattern.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace lw::address {
namespace {

// The entry table, the hook sites and what tests and benchmarks add; texts
// past this many are parsed for each call.
constexpr std::size_t kKeptTexts = 512;

struct Kept {
  std::string text;
  ParsedPattern parsed;
};

struct Table {
  std::mutex lock;
  // Entries are never changed or removed, so what a caller holds stays valid.
  std::unordered_map<const char*, std::unique_ptr<const Kept>> byText;
};

Table& TheTable() {
  static Table table;
  return table;
}

void Parse(const char* text, std::size_t length, ParsedPattern* into) {
  ParsePattern(text, length, &into->bytes, &into->mask);
  into->textHash = PatternTextHash(text, length);
  into->runs.clear();
  const std::string& mask = into->mask;
  for (std::size_t i = 0; i < mask.size();) {
    if (mask[i] != 'x') {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < mask.size() && mask[end] == 'x') ++end;
    into->runs.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(end - i)});
    i = end;
  }
}

}  // namespace

bool ParsedPattern::MatchesAt(const std::uint8_t* address) const {
  for (const Run& run : runs)
    if (std::memcmp(address + run.at, bytes.data() + run.at, run.length) != 0) return false;
  return true;
}

const ParsedPattern& ParsedPatternOf(const char* text, ParsedPattern* scratch) {
  const std::size_t length = std::strlen(text);
  Table& table = TheTable();
  {
    std::lock_guard<std::mutex> hold(table.lock);
    if (auto it = table.byText.find(text); it != table.byText.end()) {
      if (it->second->text == std::string_view(text, length)) return it->second->parsed;
      // Another text where a kept one was: parsed for this call only.
      Parse(text, length, scratch);
      return *scratch;
    }
  }
  auto kept = std::make_unique<Kept>();
  kept->text.assign(text, length);
  Parse(text, length, &kept->parsed);
  std::lock_guard<std::mutex> hold(table.lock);
  if (table.byText.size() >= kKeptTexts) {
    *scratch = std::move(kept->parsed);
    return *scratch;
  }
  // Another thread may have kept the same text meanwhile: the first stays.
  auto [it, added] = table.byText.emplace(text, std::move(kept));
  if (!added && it->second->text != std::string_view(text, length)) {
    Parse(text, length, scratch);
    return *scratch;
  }
  return it->second->parsed;
}

std::uintptr_t FirstRememberedMatch(const SignatureMatchMemo& memo, const ParsedPattern& pattern) {
  const std::size_t length = pattern.Length();
  auto [first, last] = memo.Entries().equal_range(pattern.textHash);
  for (auto it = first; it != last; ++it) {
    const SignatureMatchMemo::Entry& entry = it->second;
    if (entry.address > entry.readEnd || entry.readEnd - entry.address < length) continue;
    if (pattern.MatchesAt(reinterpret_cast<const std::uint8_t*>(entry.address)))
      return entry.address;
  }
  return 0;
}

}  // namespace lw::address

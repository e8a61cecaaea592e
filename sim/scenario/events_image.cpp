// Scenario events about the game image: the address cache file read against
// what was planted, edits of that file between starts, and running the
// game's rollover update.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "game/rollover.h"
#include "game/signatures.h"
#include "image/cache_file.h"
#include "image/image_layout.h"
#include "machine/files.h"
#include "scenario/scenario.h"

namespace sim {
namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The values the plugin should have stored, by key (upper case: keys match
// without regard to case, as the profile functions match them).
// With sites, also the lines that keep where each pattern was planted.
std::map<std::string, std::uint32_t> PlantedValues(const GameImage& image, bool withSites = true) {
  std::map<std::string, std::uint32_t> values;
  const ImageLayout& layout = CurrentImageLayout();
  for (std::size_t i = 0; i < layout.rows.size(); ++i) {
    std::string key = CacheKey(SignatureRowAt(i));
    if (key.empty() || layout.rows[i].leadsTo == 0) continue;
    values[Upper(key)] = static_cast<std::uint32_t>(layout.rows[i].leadsTo - image.base);
    // Where its pattern was planted, for a row that has a site line.
    std::string site = SiteCacheKey(SignatureRowAt(i));
    if (withSites && !site.empty() && layout.rows[i].copy != 0)
      values[Upper(site)] = static_cast<std::uint32_t>(layout.rows[i].copy - image.base);
  }
  return values;
}

bool IsHex(const std::string& text) {
  return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// "0x" and hexadecimal digits, or decimal digits; nothing else, and nothing
// past 32 bits.
bool ReadValue(const std::string& text, std::uint64_t* value) {
  std::uint64_t result = 0;
  if (!ParseUnsigned(text, &result) || result > 0xFFFFFFFFull) return false;
  *value = result;
  return true;
}

std::string Text(const Json& event, const char* member) {
  if (!event.contains(member) || !event[member].is_string())
    throw std::runtime_error(std::string("\"") + member + "\" must be text");
  return event[member].get<std::string>();
}

// A value written the way the scenario asks: its text, or the planted value
// of the key in decimal or hexadecimal, which differs between targets.
std::string ValueToWrite(const GameImage& image, const std::string& key, const Json& event,
                         Json* echo) {
  if (!event.contains("planted")) {
    std::string value = Text(event, "value");
    (*echo)["value"] = value;
    return value;
  }
  std::string form = Text(event, "planted");
  // Another key's planted value (a line copied from elsewhere), moved by
  // "plus" bytes (a line pointing into the middle of something).
  const std::string of = event.contains("of") ? Text(event, "of") : key;
  const std::map<std::string, std::uint32_t> planted = PlantedValues(image);
  auto found = planted.find(Upper(of));
  if (found == planted.end()) throw std::runtime_error("nothing planted for " + of);
  std::uint32_t value = found->second;
  if (event.contains("of")) (*echo)["of"] = of;
  if (event.contains("plus")) {
    value += static_cast<std::uint32_t>(ReadNumber(event["plus"]));
    (*echo)["plus"] = event["plus"];
  }
  char text[16];
  if (form == "decimal")
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
  else if (form == "hex")
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  else
    throw std::runtime_error("\"planted\" must be \"decimal\" or \"hex\"");
  (*echo)["planted"] = form;
  return text;
}

}  // namespace

void ShowCache(ScenarioContext& context, const Json&) {
  if (IsFolder(kCacheFilePath)) {
    CurrentTranscript().Add(Json{{"cache-file", kCacheFilePath}, {"folder", true}});
    return;
  }
  auto text = ReadFile(kCacheFilePath);
  if (!text) {
    CurrentTranscript().Add(Json{{"cache-file", kCacheFilePath}, {"exists", false}});
    return;
  }
  const std::map<std::string, std::uint32_t> planted = PlantedValues(context.image);
  for (const CacheSection& section : ParseCacheFile(*text)) {
    int matching = 0;
    Json keys = Json::array();
    Json other = Json::array();
    Json decimal = Json::array();
    for (const CacheLine& line : section.lines) {
      keys.push_back(line.key);
      auto expected = planted.find(Upper(line.key));
      std::uint64_t value = 0;
      if (expected != planted.end() && ReadValue(line.value, &value) && value == expected->second) {
        ++matching;
        if (!IsHex(line.value)) decimal.push_back(line.key);
      } else {
        other.push_back(Json{{"key", line.key}, {"value", line.value}});
      }
    }
    Json record{{"cache-section", section.name},
                {"lines", section.lines.size()},
                {"planted", matching},
                {"other", other}};
    // Planted values that are not in the plugin's own "0x%08X" form.
    if (!decimal.empty()) record["decimal"] = decimal;
    record["keys"] = keys;
    CurrentTranscript().Add(record);
  }
}

void SetCacheLineEvent(ScenarioContext& context, const Json& event) {
  std::string section = Text(event, "section"), key = Text(event, "key");
  Json echo{{"cache-line-set", key}, {"section", section}};
  std::string value = ValueToWrite(context.image, key, event, &echo);
  std::string text = ReadFile(kCacheFilePath).value_or("");
  const bool before = event.value("before", false);
  if (before) echo["before"] = true;
  if (!WriteFile(kCacheFilePath, before ? InsertCacheLineBefore(text, section, key, value)
                                        : SetCacheLine(text, section, key, value)))
    throw std::runtime_error(std::string("cannot write ") + kCacheFilePath);
  CurrentTranscript().Add(echo);
}

void RemoveCacheLineEvent(ScenarioContext&, const Json& event) {
  std::string section = Text(event, "section"), key = Text(event, "key");
  std::string text = ReadFile(kCacheFilePath).value_or("");
  if (!RemoveCacheLine(&text, section, key))
    throw std::runtime_error("the cache file has no line " + key + " in [" + section + "]");
  if (!WriteFile(kCacheFilePath, text))
    throw std::runtime_error(std::string("cannot write ") + kCacheFilePath);
  CurrentTranscript().Add(Json{{"cache-line-removed", key}, {"section", section}});
}

// Every call-target row's own line in the section keeps only its first
// `keep` characters, as a write cut short would leave one value.
void CutCacheValues(ScenarioContext&, const Json& event) {
  std::string section = Text(event, "section"), rows = Text(event, "rows");
  if (rows != "call-targets") throw std::runtime_error("\"rows\" must be \"call-targets\"");
  const std::size_t keep = static_cast<std::size_t>(ReadNumber(event["keep"]));
  std::string text = ReadFile(kCacheFilePath).value_or("");
  std::map<std::string, std::string> values;
  for (const CacheSection& found : ParseCacheFile(text))
    if (Upper(found.name) == Upper(section))
      for (const CacheLine& line : found.lines) values.emplace(Upper(line.key), line.value);
  int cut = 0;
  for (std::size_t i = 0; i < kSignatureRowCount; ++i) {
    const SignatureRow& row = SignatureRowAt(i);
    if (row.leads != Leads::kCallTarget) continue;
    const std::string key = CacheKey(row);
    auto value = values.find(Upper(key));
    if (value == values.end()) throw std::runtime_error("the cache file has no line " + key);
    text = SetCacheLine(text, section, key, value->second.substr(0, keep));
    ++cut;
  }
  if (!WriteFile(kCacheFilePath, text))
    throw std::runtime_error(std::string("cannot write ") + kCacheFilePath);
  CurrentTranscript().Add(
      Json{{"cache-values-cut", rows}, {"section", section}, {"keep", keep}, {"lines", cut}});
}

// The file keeps only its first `bytes` bytes, as a rewrite cut short by a
// crash leaves it.
void CutCacheFile(ScenarioContext&, const Json& event) {
  const std::size_t bytes = static_cast<std::size_t>(ReadNumber(event["bytes"]));
  std::string text = ReadFile(kCacheFilePath).value_or("");
  if (text.size() <= bytes) throw std::runtime_error("the cache file is not longer than that");
  if (!WriteFile(kCacheFilePath, text.substr(0, bytes)))
    throw std::runtime_error(std::string("cannot write ") + kCacheFilePath);
  CurrentTranscript().Add(Json{{"cache-file-cut", bytes}});
}

// Where the latest start's addresses came from, as far as the files show it:
// a planted address that the cache file held before the start and still holds
// came from the file; one it holds only now was found by scanning.
void ShowAddressSources(ScenarioContext& context, const Json&) {
  if (context.starts == 0) throw std::runtime_error("show-address-sources needs a start first");
  // The game's addresses: the entries' own lines, not their sites'.
  const std::map<std::string, std::uint32_t> planted = PlantedValues(context.image, false);
  auto plantedIn = [&](const std::optional<std::string>& text) {
    std::map<std::string, std::string> found;  // upper-case key to value text
    if (!text) return found;
    for (const CacheSection& section : ParseCacheFile(*text)) {
      if (Upper(section.name) != Upper(context.runtimeSection)) continue;
      for (const CacheLine& line : section.lines) {
        auto expected = planted.find(Upper(line.key));
        std::uint64_t value = 0;
        if (expected != planted.end() && ReadValue(line.value, &value) && value == expected->second)
          found[Upper(line.key)] = line.value;
      }
    }
    return found;
  };
  const auto before = plantedIn(context.cacheBeforeStart);
  const auto after = plantedIn(ReadFile(kCacheFilePath));
  int fromCache = 0, scanned = 0;
  for (const auto& [key, value] : after) {
    auto was = before.find(key);
    if (was != before.end() && was->second == value)
      ++fromCache;
    else
      ++scanned;
  }
  CurrentTranscript().Add(Json{{"address-sources", context.runtimeSection},
                               {"start", context.starts},
                               {"addresses", after.size()},
                               {"fromCache", fromCache},
                               {"scanned", scanned},
                               {"codeReadable", context.codeReadableAtLoad}});
}

void RolloverEvent(ScenarioContext&, const Json& event) {
  std::string mode = Text(event, "mode");
  if (mode != "update" && mode != "clear")
    throw std::runtime_error("\"mode\" must be \"update\" or \"clear\"");
  std::uintptr_t function = RolloverUpdateFunction();
  CurrentTranscript().Add(Json{{"rollover", mode}});
  RunRolloverUpdate(function, mode == "update");
}

}  // namespace sim

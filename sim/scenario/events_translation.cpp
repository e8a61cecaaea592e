// Scenario events of the translations: F4SE's messages, the game's settings,
// files in the game's data, the translator and the game heap's refusals.
#include <cctype>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/game_heap.h"
#include "engine/string_pool.h"
#include "f4se/loader.h"
#include "machine/capture.h"
#include "machine/files.h"
#include "scenario/scenario.h"
#include "translator/game_settings.h"
#include "translator/resource_stream.h"
#include "translator/translator.h"
#include "translator/utf16.h"

namespace sim {
namespace {

// Plays the events around translations: messages to the plugin, game settings, files under Data,
// lookups in the translator and refused allocations. DataFileEvent brings its content from one of
// five sources to plain bytes and writes them; CheckTranslations later reads such a file back,
// splits it with EntriesOf and compares each entry with the translator's answer. That parser is
// separate from the translator, so the two check each other. Most handlers put their outcome into
// the transcript, while the message events only deliver.
constexpr std::uint32_t kGameDataReady = 10;

// dist/Interface/Translations/Lanternwick_en.txt as this simulator was built.
constexpr unsigned char kShippedTranslation[] = {
#include "shipped_translation.inc"
};

std::string BytesOfHex(const std::string& hex) {
  std::string bytes;
  // Holds the first digit of a pair, or -1 between pairs. "4F" stores 4 and then adds 4 * 16 + 15
  // = 79. Blanks are skipped even inside a pair, so "4 F" gives the same byte.
  int pending = -1;
  for (char c : hex) {
    if (c == ' ' || c == '\n' || c == '\t') continue;
    int digit = std::isxdigit(static_cast<unsigned char>(c))
                    ? std::stoi(std::string(1, c), nullptr, 16)
                    : -1;
    if (digit < 0) throw std::runtime_error("\"hex\" holds a character that is no hex digit");
    if (pending < 0) {
      pending = digit;
    } else {
      bytes += static_cast<char>(pending * 16 + digit);
      pending = -1;
    }
  }
  // A digit still waiting here has no partner, so the text is refused and no byte is made up.
  if (pending >= 0) throw std::runtime_error("\"hex\" holds an odd number of digits");
  return bytes;
}

std::string Encoded(const std::string& text, const std::string& encoding) {
  if (encoding == "utf8") return text;
  if (encoding == "utf8-bom") return "\xEF\xBB\xBF" + text;
  if (encoding != "ucs2le-bom" && encoding != "ucs2le")
    throw std::runtime_error("unknown \"encoding\" \"" + encoding +
                             "\" (ucs2le-bom, ucs2le, utf8, utf8-bom)");
  // Each unit goes out low byte first. "A" is 0x0041, so "ucs2le-bom" gives FF FE 41 00 and
  // "ucs2le" just 41 00.
  std::string bytes = encoding == "ucs2le-bom" ? std::string("\xFF\xFE") : std::string();
  for (char16_t unit : Utf16Of(text)) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// The "$key<TAB>text" lines of a translation file, read the simulator's own
// way: the mark FF FE, UTF-16 LE units, LF ends a line and a CR before it
// goes, the last TAB splits; blank lines are passed over. A later line with
// the same key is dropped, as the game's table keeps the first.
std::vector<std::pair<std::u16string, std::u16string>> EntriesOf(const std::string& bytes,
                                                                 const std::string& path) {
  // The even size also keeps bytes[i + 1] in range below. A file of the mark alone passes and has
  // no entries.
  if (bytes.size() < 2 || bytes.size() % 2 != 0 || bytes.compare(0, 2, "\xFF\xFE") != 0)
    throw std::runtime_error(path + " is no UCS-2 LE file with its byte-order mark");
  std::u16string units;
  // Starts behind the mark. Without the casts to unsigned char, a byte such as E9 could turn
  // negative and set the unit's high bits.
  for (std::size_t i = 2; i < bytes.size(); i += 2)
    units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                   static_cast<unsigned char>(bytes[i + 1]) << 8);
  std::vector<std::pair<std::u16string, std::u16string>> entries;
  std::set<std::u16string> keys;
  std::size_t number = 0;
  for (std::size_t begin = 0; begin < units.size();) {
    std::size_t end = units.find(u'\n', begin);
    // The last line may lack its LF; it then runs to the end of the text, and begin moves past the
    // size, which ends the loop.
    if (end == std::u16string::npos) end = units.size();
    std::u16string line = units.substr(begin, end - begin);
    begin = end + 1;
    // Counted before blank lines are skipped, so an error names the line an editor shows.
    ++number;
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    if (line.empty()) continue;
    std::size_t tab = line.rfind(u'\t');
    // The key needs at least one character after its "$": in "$<TAB>x" the tab is at 1 and the
    // line is refused, in "$A<TAB>x" it is at 2 and the line passes.
    if (line[0] != u'$' || tab == std::u16string::npos || tab < 2)
      throw std::runtime_error("line " + std::to_string(number) + " of " + path +
                               " is no \"$key<TAB>text\" entry");
    // The key keeps its "$", and an earlier tab stays part of it: "$A<TAB>B<TAB>C" gives the key
    // "$A<TAB>B" and the text "C".
    std::u16string key = line.substr(0, tab);
    if (keys.insert(key).second) entries.emplace_back(key, line.substr(tab + 1));
  }
  return entries;
}

// Keys are ASCII; anything else shows as "?".
std::string AsciiOf(const std::u16string& text) {
  std::string out;
  for (char16_t unit : text) out += unit < 0x80 ? static_cast<char>(unit) : '?';
  return out;
}

}  // namespace

void MessageEvent(ScenarioContext&, const Json& event) {
  if (!event.contains("type")) throw std::runtime_error("\"message\" needs a \"type\"");
  auto type = static_cast<std::uint32_t>(ReadNumber(event["type"]));
  // A "repeat" of 0 delivers nothing; without the member the message goes out once.
  std::uint64_t repeat = event.contains("repeat") ? ReadNumber(event["repeat"]) : 1;
  std::string sender = event.value("sender", std::string("F4SE"));
  for (std::uint64_t i = 0; i < repeat; ++i) DeliverMessage(sender, type, 0, nullptr);
}

// F4SE sends it before the game's data loads and again after, with a bool
// saying which.
void GameDataReady(ScenarioContext&, const Json&) {
  // The bool travels in the data pointer itself, as the values 0 and 1, and not as the address of
  // a bool. A listener that reads through the pointer would fault.
  for (std::uintptr_t ready = 0; ready <= 1; ++ready)
    DeliverMessage("F4SE", kGameDataReady, 1, reinterpret_cast<void*>(ready));
}

void GameSettingEvent(ScenarioContext&, const Json& event) {
  CurrentTranscript().Add(SetGameSetting(event));
}

void DataFileEvent(ScenarioContext& context, const Json& event) {
  if (!event.contains("path")) throw std::runtime_error("\"data-file\" needs a \"path\"");
  std::string path = event["path"].get<std::string>();
  // Each contains() adds 0 or 1, so the sum counts the sources given. None gives 0 and two give 2,
  // and both are refused.
  int sources = event.contains("hex") + event.contains("text") + event.contains("lines") +
                event.contains("from") + event.contains("shipped");
  if (sources != 1)
    throw std::runtime_error(
        "\"data-file\" needs one of \"hex\", \"text\", \"lines\", \"from\", \"shipped\"");
  std::string bytes;
  if (event.contains("shipped")) {
    // "shipped": false has been counted as the one source, yet names no content, so it is refused.
    if (!event["shipped"].get<bool>()) throw std::runtime_error("\"shipped\" can only be true");
    // The length is given explicitly, since a copy that stops at a zero byte could cut the file
    // short.
    bytes.assign(reinterpret_cast<const char*>(kShippedTranslation), sizeof kShippedTranslation);
  } else if (event.contains("hex")) {
    bytes = BytesOfHex(event["hex"].get<std::string>());
  } else if (event.contains("from")) {
    // The path is relative to the scenario's folder. The bytes are taken as they are; "encoding"
    // and "eol" don't apply to them.
    std::string from = JoinPath(context.scenarioFolder, event["from"].get<std::string>());
    auto read = ReadFile(from);
    if (!read) throw std::runtime_error("cannot read " + from);
    bytes = *read;
  } else {
    std::string text;
    if (event.contains("text")) {
      text = event["text"].get<std::string>();
    } else {
      std::string eol = event.value("eol", std::string("\r\n"));
      for (const Json& line : event["lines"]) text += line.get<std::string>() + eol;
    }
    // Only "text" and "lines" are encoded. The "bytes" recorded below counts the encoded form: a
    // text "A" with the default encoding makes 4, mark included.
    bytes = Encoded(text, event.value("encoding", std::string("ucs2le-bom")));
  }
  std::string file = JoinPath("Data", path);
  if (!WriteFile(file, bytes)) throw std::runtime_error("cannot write " + file);
  Json record{{"data-file", path}, {"bytes", bytes.size()}};
  if (event.value("unreadable", false)) {
    // Marked by the path inside Data, without the "Data" prefix that the written file carries.
    MarkDataFileUnreadable(path);
    record["unreadable"] = true;
  }
  CurrentTranscript().Add(record);
}

void TranslateEvent(ScenarioContext&, const Json& event) {
  // An event may hold both members; the single key is then recorded before the list.
  if (event.contains("key")) CurrentTranscript().Add(TranslateRecord(event["key"]));
  if (event.contains("keys"))
    for (const Json& key : event["keys"]) CurrentTranscript().Add(TranslateRecord(key));
}

// Every key of a file in the game's data looked up in the translator: how
// many the table has, and how many answer the file's own text.
void CheckTranslations(ScenarioContext&, const Json& event) {
  if (!event.contains("path")) throw std::runtime_error("\"check-translations\" needs a \"path\"");
  std::string path = event["path"].get<std::string>();
  std::string file = JoinPath("Data", path);
  auto bytes = ReadFile(file);
  if (!bytes) throw std::runtime_error("cannot read " + file);
  // Limits only the names listed. The counts still cover each entry, so with 8 keys missing the
  // record names the first 5.
  constexpr std::size_t kListed = 5;
  std::size_t found = 0;
  std::size_t same = 0;
  Json missing = Json::array();
  Json differ = Json::array();
  auto entries = EntriesOf(*bytes, path);
  for (const auto& [key, text] : entries) {
    const void* answer = nullptr;
    if (!LookupTranslation(key, &answer)) {
      if (missing.size() < kListed) missing.push_back(AsciiOf(key));
      continue;
    }
    ++found;
    // The answer is compared by address with the pool's own copy of the text. An entry with an
    // empty text is expected to answer null.
    const void* expected = text.empty() ? nullptr : Strings().FindWide(text);
    // The second half guards against two nulls: if a text that isn't empty is not in the pool, a
    // null answer would equal the null expected and wrongly count as the same.
    if (answer == expected && (text.empty() || expected)) {
      ++same;
    } else if (differ.size() < kListed) {
      differ.push_back(AsciiOf(key));
    }
  }
  Json record{
      {"check-translations", path}, {"keys", entries.size()}, {"found", found}, {"same", same}};
  // Names only where some keys are there and others not: a file not loaded
  // at all is said by the counts.
  if (found > 0 && found < entries.size()) record["missing"] = missing;
  // Unlike the missing names, these are shown whenever there are some, since a differing answer
  // can only come from a key that was found.
  if (!differ.empty()) record["differ"] = differ;
  CurrentTranscript().Add(record);
}

void TranslatorEvent(ScenarioContext&, const Json& event) {
  ConfigureTranslator(event);
  Json echo = event;
  // The record's own key already names the event, so "do" is left out of the echo;
  // ConfigureTranslator got the event whole.
  echo.erase("do");
  CurrentTranscript().Add(Json{{"translator", echo}});
}

void ShowTranslations(ScenarioContext&, const Json&) {
  CurrentTranscript().Add(TranslationsRecord());
}

void RefuseAllocation(ScenarioContext&, const Json& event) {
  // Without "after" the heap is told 0.
  std::uint64_t after = event.contains("after") ? ReadNumber(event["after"]) : 0;
  Heap().RefuseAfter(static_cast<std::size_t>(after));
  CurrentTranscript().Add(Json{{"refuse-allocation", {{"after", after}}}});
}

}  // namespace sim

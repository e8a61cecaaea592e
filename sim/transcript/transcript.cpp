/*
 * Collects the records of a run, writes them as JSON lines, reads such lines back and compares two
 * lists of records. CompareTranscripts pairs records by position and stops at the first
 * difference, while Matches descends through each pair and builds the reason. CurrentTranscript
 * hands all callers the same object, so what they add ends up in one sequence.
 */
#include "transcript/transcript.h"

#include <regex>
#include <sstream>

namespace sim {

void Transcript::Add(Json record) { records_.push_back(std::move(record)); }

// Failed() looks at the counter and not at the records, so a "check-failed" record passed to Add
// would not fail the run.
void Transcript::Fail(const std::string& what) {
  ++failures_;
  records_.push_back(Json{{"check-failed", what}});
}

std::string Transcript::Text() const {
  std::string text;
  for (const Json& record : records_) {
    // Indent -1 keeps a record on one line, with line breaks inside texts escaped. The `replace`
    // handler substitutes bytes that are not valid UTF-8, where the default would throw.
    text += record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    text += '\n';
  }
  return text;
}

Transcript& CurrentTranscript() {
  static Transcript transcript;
  return transcript;
}

namespace {

// `why` is written only when the result is false, and must not be null.
bool Matches(const Json& actual, const Json& expected, std::string* why) {
  if (expected.is_object()) {
    if (!actual.is_object()) {
      *why = "expected an object";
      return false;
    }
    // Counts the expected members, "~" ones included. All of them were found by then, so a larger
    // actual object must hold extra members. This relies on each expected member naming a
    // different actual one.
    std::size_t plainKeys = 0;
    // Members are looked up by name, so their order does not matter.
    for (auto it = expected.begin(); it != expected.end(); ++it) {
      std::string key = it.key();
      if (!key.empty() && key.back() == '~') {
        key.pop_back();
        auto found = actual.find(key);
        if (found == actual.end() || !found->is_string()) {
          *why = "member \"" + key + "\" missing or not text";
          return false;
        }
        // The pattern must cover the whole text: `\d+` accepts "12" but not "12a". A malformed
        // pattern throws.
        if (!std::regex_match(found->get<std::string>(),
                              std::regex(it.value().get<std::string>()))) {
          *why = "member \"" + key + "\" does not match /" + it.value().get<std::string>() + "/";
          return false;
        }
      } else {
        auto found = actual.find(key);
        if (found == actual.end()) {
          *why = "member \"" + key + "\" missing";
          return false;
        }
        // Reasons grow from the inside out, for example: in "a": at [1]: value differs.
        std::string inner;
        if (!Matches(*found, it.value(), &inner)) {
          *why = "in \"" + key + "\": " + inner;
          return false;
        }
      }
      ++plainKeys;
    }
    if (plainKeys != actual.size()) {
      *why = "unexpected members";
      return false;
    }
    return true;
  }
  if (expected.is_array()) {
    if (!actual.is_array() || actual.size() != expected.size()) {
      *why = "array length differs";
      return false;
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
      std::string inner;
      if (!Matches(actual[i], expected[i], &inner)) {
        *why = "at [" + std::to_string(i) + "]: " + inner;
        return false;
      }
    }
    return true;
  }
  // Texts inside arrays end here and are compared literally, since only a member's name can carry
  // the "~".
  if (actual != expected) {
    *why = "value differs";
    return false;
  }
  return true;
}

}  // namespace

std::string CompareTranscripts(const std::vector<Json>& actual, const std::vector<Json>& expected) {
  std::size_t n = std::min(actual.size(), expected.size());
  for (std::size_t i = 0; i < n; ++i) {
    std::string why;
    if (!Matches(actual[i], expected[i], &why)) {
      std::ostringstream out;
      out << "record " << (i + 1) << " differs (" << why << ")\n  expected: " << expected[i].dump()
          << "\n  actual:   " << actual[i].dump() << "\n";
      return out.str();
    }
  }
  // Reached when the shared part agrees. With 4 actual and 5 expected records, `n` is 4 and
  // expected[4] is shown as the first missing one.
  if (actual.size() != expected.size()) {
    std::ostringstream out;
    out << "expected " << expected.size() << " records, got " << actual.size() << "\n";
    if (actual.size() > n) out << "  first extra actual: " << actual[n].dump() << "\n";
    if (expected.size() > n) out << "  first missing expected: " << expected[n].dump() << "\n";
    return out.str();
  }
  return {};
}

// `error` is set only on failure. An empty text also gives an empty list, so the caller should
// clear `error` first to tell the two apart.
std::vector<Json> ParseJsonLines(const std::string& text, std::string* error) {
  std::vector<Json> records;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Blank lines are counted too, so the number in the error fits the text as an editor shows it.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    // With exceptions turned off, bad input comes back as a discarded value.
    Json record = Json::parse(line, nullptr, false);
    if (record.is_discarded()) {
      *error = "line " + std::to_string(number) + " is not JSON";
      return {};
    }
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace sim

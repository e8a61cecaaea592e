#pragma once
// The record of one scenario run: JSON lines, in the order things happened.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sim {

using Json = nlohmann::ordered_json;

class Transcript {
 public:
  void Add(Json record);
  // A broken promise of the plugin (a leak, an unbalanced lock, a wrong
  // byte): recorded, and the run fails.
  void Fail(const std::string& what);
  bool Failed() const { return failures_ > 0; }
  const std::vector<Json>& Records() const { return records_; }
  std::string Text() const;

 private:
  std::vector<Json> records_;
  int failures_ = 0;
};

Transcript& CurrentTranscript();

// Compares a run with the expected transcript. An expected member whose name
// ends in "~" holds a regular expression that the actual member of the name
// without the "~" must match whole. Returns an empty text when they agree.
std::string CompareTranscripts(const std::vector<Json>& actual, const std::vector<Json>& expected);

std::vector<Json> ParseJsonLines(const std::string& text, std::string* error);

}  // namespace sim

#pragma once
// The small pieces every part of the story uses: values in a few words, the
// output's lines, counts. Kept apart so each family of records can be told in
// a file of its own.
#include <cstdint>
#include <string>

#include "transcript/transcript.h"

namespace sim::story {

// Where the story's lines go: a line as it stands, or a step (indented once).
class Out {
 public:
  void Line(const std::string& line) { text_ += line + "\n"; }
  void Step(const std::string& line) { Line("  " + line); }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// A value as the movie holds it, in a few words: "true", "12", "text",
// "a flash.display.Loader". Plain JSON goes through Compact.
std::string Short(const Json& value);

// A movie value with its contents spelt out: an object's members as
// "keycode 0, modifiers 0", a list's elements in brackets.
std::string Spelt(const Json& value);

// Any JSON in a few words, never as JSON: texts bare, an object's members as
// "key value, ...", a list's elements in brackets, nested ones in parentheses.
std::string Compact(const Json& value);

// The members of a record after its first, as "key value, key value".
std::string OtherMembers(const Json& record);

const Json* MemberOf(const Json& object, const char* name);
std::string Text(const Json& record, const char* member, const std::string& fallback = "");
// Columns a UTF-8 text takes ("∞" is one), and the text padded to a width.
std::size_t Width(const std::string& text);
std::string Pad(std::string text, std::size_t width);
std::string Hex(std::uint64_t value, int digits);
std::string Count(long long n, const std::string& what);

}  // namespace sim::story

#pragma once
// Checked reading of scenario objects: a misspelt member or a number that
// does not parse stops the run with a message naming it, instead of silently
// meaning a default.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "transcript/transcript.h"

namespace sim {

// A scenario that cannot run as written. main() reports it and exits 2.
class ScenarioError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Refuses members outside `allowed` and `required`, and a missing required
// one. `what` names the object in the message ("counter", "form \"pistol\"");
// empty for an event itself, whose runner adds its number and name.
void CheckMembers(const Json& object, const std::vector<std::string>& allowed,
                  const std::vector<std::string>& required, const std::string& what);

// Empty when `value` is of `type`, else what is wrong, naming `member`.
// Types: flag, text, texts (a list of texts), number (whole, as a JSON number
// or a text ReadNumber parses later), float (a number, or a text such as
// "nan"), list, object, null, and choices of them: "text or null",
// "text, number or null".
std::string CheckMemberType(const Json& value, const std::string& type, const std::string& member);

// "a, b, c", for the messages.
std::string JoinNames(const std::vector<std::string>& names);

// Numbers may be written as JSON numbers or as texts: decimal ("42", "-1") or
// hexadecimal ("0x2A"). `member` names the value in the message when it does
// not parse (say "runtimeVersion" or "counter.step").
std::uint64_t ReadNumber(const Json& value, const std::string& member = {});

// Digits in base 10 or 16 (after "0x"), nothing else (no sign, no spaces);
// false past 64 bits. Callers with a narrower limit check the result.
bool ParseUnsigned(const std::string& text, std::uint64_t* value);

// The object's member `member` as true or false; `fallback` when it is absent.
bool ReadFlag(const Json& object, const std::string& member, bool fallback);

// The object's member `member` as a text; `fallback` when it is absent.
std::string ReadText(const Json& object, const std::string& member, const std::string& fallback);
// The same for a member that must be there (the event table says so).
std::string ReadText(const Json& object, const std::string& member);

// The object's member `member`, a list of texts.
std::vector<std::string> ReadTexts(const Json& object, const std::string& member);

}  // namespace sim

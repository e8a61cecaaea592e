/*
 * Checks and converts the members of JSON objects, and words the errors so that they name the
 * member and show the value found. CheckMembers settles which names may and must appear, and the
 * Read functions fetch single values, throwing ScenarioError on a wrong type. Two functions report
 * without throwing it: CheckMemberType returns the message as text, empty when the value fits, and
 * ParseUnsigned returns false. ReadNumber builds on ParseUnsigned for numbers written as text.
 */
#include "reading/members.h"

#include <algorithm>

namespace sim {
namespace {

std::string Named(const std::string& what) { return what.empty() ? std::string() : what + ": "; }

bool Listed(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Marked noreturn, so ReadNumber can call it as a plain statement and rely on the value's type in
// the lines that follow.
[[noreturn]] void NotANumber(const Json& value, const std::string& member, const char* why) {
  std::string subject = member.empty() ? std::string("a number") : "\"" + member + "\"";
  throw ScenarioError(subject + " must be " + why + ", not " + value.dump());
}

bool IsTexts(const Json& value) {
  if (!value.is_array()) return false;
  for (const Json& item : value)
    if (!item.is_string()) return false;
  return true;
}

// One type name that CheckMemberType understands, with the test that decides whether a value fits
// it.
struct Kind {
  const char* name;
  const char* words;  // for the message
  bool (*holds)(const Json&);
};

// "number" and "float" accept any text, because numbers may be written as text; whether the text
// really is a number shows only when ReadNumber parses it. A fractional value such as 2.5 fits
// "float" but not "number".
const Kind kKinds[] = {
    {"flag", "true or false", [](const Json& v) { return v.is_boolean(); }},
    {"text", "a text", [](const Json& v) { return v.is_string(); }},
    {"texts", "a list of texts", &IsTexts},
    {"number", "a whole number",
     [](const Json& v) { return v.is_number_integer() || v.is_string(); }},
    {"float", "a number", [](const Json& v) { return v.is_number() || v.is_string(); }},
    {"list", "a list", [](const Json& v) { return v.is_array(); }},
    {"object", "an object", [](const Json& v) { return v.is_object(); }},
    {"null", "null", [](const Json& v) { return v.is_null(); }},
};

const Kind& KindNamed(const std::string& name) {
  for (const Kind& kind : kKinds)
    if (name == kind.name) return kind;
  // A logic_error and not a ScenarioError, because the type name comes from the calling code and
  // not from the value being checked.
  throw std::logic_error("no member type \"" + name + "\"");
}

// A list or an object by its kind (they may be long), anything else as written.
std::string Shown(const Json& value) {
  // An empty object is still written out as {}, and a list of up to four items in full; five items
  // become "a list of 5".
  if (value.is_object() && !value.empty()) return "an object";
  if (value.is_array() && value.size() > 4) return "a list of " + std::to_string(value.size());
  return value.dump();
}

}  // namespace

// Splits the type text into names and returns an empty text as soon as one of them fits. For
// "texts, number or null" and the value true, the message asks for "a list of texts, a whole
// number or null, not true".
std::string CheckMemberType(const Json& value, const std::string& type, const std::string& member) {
  std::vector<std::string> kinds;
  std::size_t start = 0;
  while (start <= type.size()) {
    std::size_t comma = type.find(", ", start), either = type.find(" or ", start);
    // The nearer separator ends the name; a separator that is not found gives npos, the largest
    // value, and so loses the comparison. In "texts, number or null" the names start at 0, 7 and
    // 17.
    std::size_t end = std::min(comma, either);
    kinds.push_back(type.substr(start, end - start));
    if (end == std::string::npos) break;
    // Skips the separator itself: two characters for ", " and four for " or ".
    start = end + (end == comma ? 2 : 4);
  }
  std::vector<std::string> wanted;
  for (const std::string& name : kinds) {
    const Kind& kind = KindNamed(name);
    if (kind.holds(value)) return {};
    wanted.push_back(kind.words);
  }
  std::string expected = wanted.front();
  for (std::size_t i = 1; i < wanted.size(); ++i)
    expected += (i + 1 == wanted.size() ? " or " : ", ") + wanted[i];
  return "\"" + member + "\" must be " + expected + ", not " + Shown(value);
}

// Accepts decimal digits, or hexadecimal ones after "0x" or "0X", with no sign or spaces. The
// output is written only on success, so a caller's value survives a failed parse.
bool ParseUnsigned(const std::string& text, std::uint64_t* value) {
  // A bare "0x" is too short to count as hexadecimal; it is then read as decimal and fails at the
  // x.
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  std::size_t begin = hex ? 2 : 0;
  if (begin == text.size()) return false;
  std::uint64_t base = hex ? 16 : 10, result = 0;
  for (std::size_t i = begin; i < text.size(); ++i) {
    char c = text[i];
    int digit = c >= '0' && c <= '9'          ? c - '0'
                : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                              : -1;
    if (digit < 0) return false;
    // Tests for overflow before multiplying, since an unsigned result would wrap unnoticed. For
    // 18446744073709551616 the last digit is 6 and the limit (max - 6) / 10 is
    // 1844674407370955160, one less than the result so far, so it is refused.
    if (result > (~std::uint64_t{0} - static_cast<std::uint64_t>(digit)) / base) return false;
    result = result * base + static_cast<std::uint64_t>(digit);
  }
  *value = result;
  return true;
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text.empty() ? std::string("none") : text;
}

// Names in "required" need not be repeated in "allowed". Unknown members are looked for first, so
// a misspelt required name is reported as unknown, with the permitted names, and not as missing.
void CheckMembers(const Json& object, const std::vector<std::string>& allowed,
                  const std::vector<std::string>& required, const std::string& what) {
  if (!object.is_object())
    throw ScenarioError(Named(what) + "must be an object, not " + object.dump());
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (Listed(allowed, it.key()) || Listed(required, it.key())) continue;
    std::vector<std::string> all = required;
    all.insert(all.end(), allowed.begin(), allowed.end());
    throw ScenarioError(Named(what) + "unknown member \"" + it.key() +
                        "\"; allowed: " + JoinNames(all));
  }
  for (const std::string& name : required)
    if (!object.contains(name))
      throw ScenarioError(Named(what) + "missing member \"" + name + "\"");
}

// Returns 64 bits whatever the sign: -1 comes back with all bits set, and a caller that casts it
// to a signed 32-bit type gets -1 again. True and false count as 1 and 0, while a floating-point
// value is refused even when it is whole, such as 2.0.
std::uint64_t ReadNumber(const Json& value, const std::string& member) {
  // Tested before the signed case because is_number_integer also holds for unsigned values, and
  // those above the signed maximum would not fit an int64.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) return static_cast<std::uint64_t>(value.get<std::int64_t>());
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  if (value.is_number_float()) NotANumber(value, member, "a whole number");
  if (!value.is_string()) NotANumber(value, member, "a number (or a text such as \"0x2A\")");
  std::string text = value.get<std::string>();
  // A minus sign only before decimal digits, as JSON writes negative numbers.
  bool negative = !text.empty() && text[0] == '-';
  std::string digits = negative ? text.substr(1) : text;
  bool hex = digits.size() > 1 && (digits[1] == 'x' || digits[1] == 'X');
  std::uint64_t result = 0;
  if ((negative && hex) || !ParseUnsigned(digits, &result))
    NotANumber(value, member, "a decimal or \"0x\" hexadecimal number");
  // Two's complement negation on the unsigned value: "-5" gives ~5 + 1, the same bits as the JSON
  // number -5.
  return negative ? ~result + 1 : result;
}

// The fallback stands in only for an absent member; null, 0 or 1 is an error here, although
// ReadNumber does take a boolean as a number.
bool ReadFlag(const Json& object, const std::string& member, bool fallback) {
  if (!object.contains(member)) return fallback;
  const Json& value = object[member];
  if (!value.is_boolean())
    throw ScenarioError("\"" + member + "\" must be true or false, not " + value.dump());
  return value.get<bool>();
}

// Only absence leads to the fallback; a member that is present goes through the strict overload
// and must be a text.
std::string ReadText(const Json& object, const std::string& member, const std::string& fallback) {
  if (!object.contains(member)) return fallback;
  return ReadText(object, member);
}

std::string ReadText(const Json& object, const std::string& member) {
  if (!object.contains(member)) throw ScenarioError("missing member \"" + member + "\"");
  const Json& value = object[member];
  if (!value.is_string())
    throw ScenarioError("\"" + member + "\" must be a text, not " + value.dump());
  return value.get<std::string>();
}

std::vector<std::string> ReadTexts(const Json& object, const std::string& member) {
  // A missing member becomes null and so fails the list test below with the same message as a
  // wrong type. An empty list passes and gives an empty vector.
  const Json& list = object.contains(member) ? object[member] : Json();
  bool texts = list.is_array();
  // Once the value is known not to be a list, an empty array is looped over instead, so the items
  // of an object are never examined.
  for (const Json& item : texts ? list : Json::array()) texts = texts && item.is_string();
  if (!texts) throw ScenarioError("\"" + member + "\" must be a list of texts, not " + list.dump());
  return list.get<std::vector<std::string>>();
}

}  // namespace sim

/*
 * Puts JSON values into short readable text and supplies the padding, hex and plural helpers for
 * the story's lines. Compact is the general entry: it walks plain JSON through CompactIn and hands
 * movie values, objects with a "kind", to Spelt. Spelt opens objects and lists and leaves the
 * other kinds to Short, which gives plain JSON back to Compact. A change to one of the three
 * therefore shows in the output of the others.
 */
#include "transcript/story_words.h"

#include <cstdio>

namespace sim::story {

std::string Short(const Json& value) {
  if (!value.is_object() || !value.contains("kind")) return Compact(value);
  std::string kind = value["kind"].is_string() ? value["kind"].get<std::string>() : "";
  if (kind == "Undefined" || kind == "Null") return kind == "Null" ? "null" : "undefined";
  if (kind == "String") return value.value("value", Json("")).get<std::string>();
  if (value.contains("value")) {
    const Json& inner = value["value"];
    if (inner.is_number_float()) {
      // A float as a person writes it: 0.7, not 0.699999988079071.
      char text[32];
      // Six significant digits, trailing zeros dropped: 12.0 gives 12 and 1234567.0 gives
      // 1.23457e+06.
      std::snprintf(text, sizeof text, "%.6g", inner.get<double>());
      return text;
    }
    return Compact(inner);
  }
  // An Object counts as a display object once it names a class, so this test has to come before
  // the one that counts members.
  if (kind == "DisplayObject" || (kind == "Object" && value.contains("class")))
    return "a " + value.value("class", Json("display object")).get<std::string>();
  if (kind == "Function") return "a function";
  if (kind == "Array" && value.contains("elements"))
    return "a list of " + std::to_string(value["elements"].size());
  if (kind == "Object" && value.contains("members"))
    return "an object of " + std::to_string(value["members"].size());
  return Compact(value);
}

std::string Spelt(const Json& value) {
  if (!value.is_object() || !value.contains("kind")) return Compact(value);
  // An object with a class is not opened; it falls through to Short, which names the class.
  if (value["kind"] == "Object" && value.contains("members") && !value.contains("class")) {
    std::string text;
    // A member is a movie value that also carries its name, so it can be passed to Spelt as it is:
    // {"name":"keycode","kind":"Number","value":0} gives "keycode 0".
    for (const Json& member : value["members"])
      text += (text.empty() ? "" : ", ") + member.value("name", Json("")).get<std::string>() + " " +
              Spelt(member);
    return text.empty() ? "an empty object" : text;
  }
  if (value["kind"] == "Array" && value.contains("elements")) {
    std::string text;
    for (const Json& element : value["elements"])
      text += (text.empty() ? "" : "; ") + Spelt(element);
    return "[" + text + "]";
  }
  return Short(value);
}

namespace {

// `nested` decides on parentheses, so inner members cannot be mistaken for outer ones:
// {"a":1,"b":{"c":2}} gives "a 1, b (c 2)".
std::string CompactIn(const Json& value, bool nested) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_object()) {
    // A "kind" alone does not make a movie value: {"kind":"x","size":2} has no contents member and
    // is told as a plain object, "kind x, size 2".
    if (value.contains("kind") && value["kind"].is_string() &&
        (value.contains("value") || value.contains("members") || value.contains("elements") ||
         value.size() == 1))
      return Spelt(value);
    std::string text;
    for (auto it = value.begin(); it != value.end(); ++it)
      text += (text.empty() ? "" : ", ") + it.key() + " " + CompactIn(it.value(), true);
    return nested ? "(" + text + ")" : text;
  }
  if (value.is_array()) {
    std::string text;
    for (const Json& element : value) text += (text.empty() ? "" : "; ") + CompactIn(element, true);
    return "[" + text + "]";
  }
  return value.dump();
}

}  // namespace

std::string Compact(const Json& value) { return CompactIn(value, false); }

// The record needs at least one member if it is an object, because the loop steps past the first
// without checking.
std::string OtherMembers(const Json& record) {
  std::string text;
  if (!record.is_object()) return text;
  for (auto it = std::next(record.begin()); it != record.end(); ++it)
    text += (text.empty() ? "" : ", ") + it.key() + " " + CompactIn(it.value(), true);
  return text;
}

// The result points into `object`, so it is valid only while that JSON lives unchanged. With
// duplicate names the first wins.
const Json* MemberOf(const Json& object, const char* name) {
  if (!object.is_object() || !object.contains("members")) return nullptr;
  for (const Json& member : object["members"])
    if (member.value("name", Json("")) == name) return &member;
  return nullptr;
}

// The fallback stands in for a missing member only; a present empty text stays empty and a present
// null reads "null".
std::string Text(const Json& record, const char* member, const std::string& fallback) {
  if (!record.contains(member)) return fallback;
  const Json& value = record[member];
  return value.is_string() ? value.get<std::string>() : Compact(value);
}

// Counts code points: "∞" is three bytes, of which two are continuation bytes, so its width is 1.
std::size_t Width(const std::string& text) {
  std::size_t width = 0;
  for (unsigned char c : text) width += (c & 0xC0) != 0x80;  // UTF-8: lead bytes only
  return width;
}

// Adds the missing columns as spaces, so "∞" padded to 3 becomes five bytes. A text that is
// already wide enough is returned uncut.
std::string Pad(std::string text, std::size_t width) {
  std::size_t now = Width(text);
  if (now < width) text.append(width - now, ' ');
  return text;
}

// `digits` is a minimum, filled with zeros: 255 with 4 digits gives 0x00FF.
std::string Hex(std::uint64_t value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
  return text;
}

// Any number but 1 takes the plural, 0 included. A "y" after a consonant becomes "ies" (entry,
// entries), after a vowel it stays (key, keys), and a final "s" takes "es".
std::string Count(long long n, const std::string& what) {
  std::string many = what;
  if (n != 1) {
    bool ies = what.size() > 1 && what.back() == 'y' &&
               std::string("aeiou").find(what[what.size() - 2]) == std::string::npos;
    many = ies ? what.substr(0, what.size() - 1) + "ies" : what + (what.back() == 's' ? "es" : "s");
  }
  return std::to_string(n) + " " + many;
}

}  // namespace sim::story

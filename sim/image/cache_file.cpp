/*
 * Reads and edits text made of [section] headers and key=value lines. For an edit the text is
 * split into lines that keep their own line breaks, one line is replaced, inserted or erased, and
 * the lines are joined again, so the other lines keep their spacing, comments and breaks. Section
 * and key names are compared ignoring case, and the editing functions work on the first section
 * and the first key that match.
 */
#include "image/cache_file.h"

#include <cctype>
#include <cstddef>

#include "machine/files.h"

namespace sim {
namespace {

struct RawLine {
  std::string text;    // without its line break
  std::string ending;  // "\r\n", "\n" or "" (the last line)
};

// Joining the result gives back the exact text: "a\r\nb" becomes "a" with "\r\n" and "b" with no
// ending. A final line break adds no empty line, and empty text gives no lines.
std::vector<RawLine> SplitRaw(const std::string& text) {
  std::vector<RawLine> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back({text.substr(start), ""});
      break;
    }
    // The comparison with start keeps a line break at the very beginning of the text from reading
    // before it.
    bool crlf = end > start && text[end - 1] == '\r';
    lines.push_back({text.substr(start, end - start - (crlf ? 1 : 0)), crlf ? "\r\n" : "\n"});
    start = end + 1;
  }
  return lines;
}

std::string Join(const std::vector<RawLine>& lines) {
  std::string text;
  for (const RawLine& line : lines) text += line.text + line.ending;
  return text;
}

std::string Trim(const std::string& text) {
  // The casts below matter for bytes above 0x7F: where char is signed they are negative, which
  // isspace does not accept.
  std::size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

// A section header's name, or false.
bool HeaderName(const std::string& line, std::string* name) {
  std::string trimmed = Trim(line);
  // Text after the closing bracket is ignored, so "[ Main ] x" gives "Main", and "[]" gives an
  // empty name.
  if (trimmed.size() < 2 || trimmed.front() != '[') return false;
  std::size_t close = trimmed.find(']');
  if (close == std::string::npos) return false;
  *name = Trim(trimmed.substr(1, close - 1));
  return true;
}

// Splits at the first equals sign, so "a = b=c" gives the key "a" and the value "b=c". Blank lines
// and those starting with ; or # are no key lines, and out is left alone for them.
bool KeyLine(const std::string& line, CacheLine* out) {
  std::string trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') return false;
  std::size_t equals = trimmed.find('=');
  if (equals == std::string::npos) return false;
  out->key = Trim(trimmed.substr(0, equals));
  out->value = Trim(trimmed.substr(equals + 1));
  return true;
}

// The first line break found decides what added lines get, even in a file that mixes both kinds.
std::string EndingOf(const std::vector<RawLine>& lines) {
  for (const RawLine& line : lines)
    if (!line.ending.empty()) return line.ending;
  return "\r\n";
}

// The lines [first, last) of the section's body, after its header; false
// when the file has no such section.
bool FindSection(const std::vector<RawLine>& lines, const std::string& section, std::size_t* first,
                 std::size_t* last) {
  *first = *last = lines.size();
  // Also overwritten by the search for the next header, so after a hit it no longer holds the
  // section's name.
  std::string name;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!HeaderName(lines[i].text, &name) || !SameTextIgnoringCase(name, section)) continue;
    *first = i + 1;
    *last = *first;
    while (*last < lines.size() && !HeaderName(lines[*last].text, &name)) ++*last;
    return true;
  }
  return false;
}

std::size_t FindKey(const std::vector<RawLine>& lines, std::size_t first, std::size_t last,
                    const std::string& key) {
  CacheLine line;
  for (std::size_t i = first; i < last; ++i)
    if (KeyLine(lines[i].text, &line) && SameTextIgnoringCase(line.key, key)) return i;
  // Not found is lines.size(), not last, since last can be the index of the next section's header.
  return lines.size();
}

}  // namespace

// Key lines before the first header are dropped. Sections with equal names stay separate entries
// here, though the editing functions reach only the first of them.
std::vector<CacheSection> ParseCacheFile(const std::string& text) {
  std::vector<CacheSection> sections;
  std::string name;
  CacheLine line;
  for (const RawLine& raw : SplitRaw(text)) {
    if (HeaderName(raw.text, &name)) {
      sections.push_back({name, {}});
    } else if (!sections.empty() && KeyLine(raw.text, &line)) {
      sections.back().lines.push_back(line);
    }
  }
  return sections;
}

std::string SetCacheLine(const std::string& text, const std::string& section,
                         const std::string& key, const std::string& value) {
  std::vector<RawLine> lines = SplitRaw(text);
  const std::string ending = EndingOf(lines);
  std::size_t first, last;
  // A last line without a break gets one first, or the new header would be glued onto it.
  if (!FindSection(lines, section, &first, &last)) {
    // A new section at the end.
    if (!lines.empty() && lines.back().ending.empty()) lines.back().ending = ending;
    lines.push_back({"[" + section + "]", ending});
    lines.push_back({key + "=" + value, ending});
    return Join(lines);
  }
  std::size_t at = FindKey(lines, first, last, key);
  if (at != lines.size()) {
    // Replaces the whole line, including the old spelling and spacing of the key, but keeps its
    // line ending.
    lines[at].text = key + "=" + value;
    return Join(lines);
  }
  // After the section's last key line.
  std::size_t insert = first;
  // Blank lines and comments that close the section stay behind the new line. A section without
  // key lines gets it right under its header.
  CacheLine line;
  for (std::size_t i = first; i < last; ++i)
    if (KeyLine(lines[i].text, &line)) insert = i + 1;
  // For "[A]\nx=1" and a new y=2 this gives "[A]\nx=1\ny=2\n": the old last line gains a break,
  // and the new one ends with one.
  if (insert > 0 && lines[insert - 1].ending.empty()) lines[insert - 1].ending = ending;
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert),
               RawLine{key + "=" + value, ending});
  return Join(lines);
}

// An existing line stays, so the key then occurs twice and FindKey meets the new line first.
// Without the section or the key this does the same as SetCacheLine.
std::string InsertCacheLineBefore(const std::string& text, const std::string& section,
                                  const std::string& key, const std::string& value) {
  std::vector<RawLine> lines = SplitRaw(text);
  const std::string ending = EndingOf(lines);
  std::size_t first, last;
  if (!FindSection(lines, section, &first, &last)) return SetCacheLine(text, section, key, value);
  std::size_t at = FindKey(lines, first, last, key);
  if (at == lines.size()) return SetCacheLine(text, section, key, value);
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), RawLine{key + "=" + value, ending});
  return Join(lines);
}

// Erases only the first matching line, together with its line break; a second line with the same
// key then becomes the first. The text is left untouched when false is returned.
bool RemoveCacheLine(std::string* text, const std::string& section, const std::string& key) {
  std::vector<RawLine> lines = SplitRaw(*text);
  std::size_t first, last;
  if (!FindSection(lines, section, &first, &last)) return false;
  std::size_t at = FindKey(lines, first, last, key);
  if (at == lines.size()) return false;
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
  *text = Join(lines);
  return true;
}

}  // namespace sim

// Profile (INI) files on POSIX, with the meaning GetPrivateProfileIntA,
// GetPrivateProfileStringA and WritePrivateProfileStringA have on Windows.
// The files are small and read rarely, so every call reads the whole file;
// a write edits only the line it must and leaves every other byte alone,
// since MCM and people edit these files too.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/posix_path.h"

namespace lw::platform {
namespace {

// Windows serialises the profile calls of a process; a reader must never see
// the file half rewritten by another thread's write.
std::mutex g_profileLock;

constexpr std::string_view kNewLine = "\r\n";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// Whole file; false when it can't be read (missing, a folder, no path).
bool ReadWholeFile(const char* path, std::string* content) {
  content->clear();
  if (!path) return false;
  std::FILE* file = std::fopen(PosixPath(path).c_str(), "rb");
  if (!file) return false;
  char chunk[4096];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) content->append(chunk, got);
  bool ok = !std::ferror(file);
  std::fclose(file);
  if (!ok) content->clear();
  return ok;
}

bool WriteWholeFile(const char* path, std::string_view content) {
  std::FILE* file = std::fopen(PosixPath(path).c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(content.data(), 1, content.size(), file) == content.size();
  ok = std::fclose(file) == 0 && ok;
  return ok;
}

enum class LineKind { kOther, kSection, kKey };

// One line of the file. `end` is where its text stops (before CR LF or LF),
// `next` where the following line begins.
struct Line {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t next = 0;
  LineKind kind = LineKind::kOther;
  std::string_view name;   // section or key, trimmed
  std::string_view value;  // trimmed, quotes kept
};

Line Classify(std::string_view content, std::size_t begin) {
  Line line;
  line.begin = begin;
  std::size_t newline = content.find('\n', begin);
  line.next = newline == std::string_view::npos ? content.size() : newline + 1;
  line.end = newline == std::string_view::npos ? content.size() : newline;
  if (line.end > begin && content[line.end - 1] == '\r') --line.end;

  std::string_view text = Trim(content.substr(begin, line.end - begin));
  if (text.empty() || text.front() == ';') return line;
  if (text.front() == '[') {
    std::size_t close = text.find(']');
    if (close == std::string_view::npos) return line;  // not a header, not a key either
    line.kind = LineKind::kSection;
    line.name = Trim(text.substr(1, close - 1));
    return line;
  }
  std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return line;
  line.kind = LineKind::kKey;
  line.name = Trim(text.substr(0, equals));
  line.value = Trim(text.substr(equals + 1));
  return line;
}

// A UTF-8 byte order mark from an editor must not hide the first section.
std::size_t BodyStart(std::string_view content) {
  return content.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
}

// Calls visit(line) for each line until it answers false.
template <class Visit>
void ForEachLine(std::string_view content, Visit visit) {
  std::size_t begin = BodyStart(content);
  while (begin < content.size()) {
    Line line = Classify(content, begin);
    if (!visit(line)) return;
    begin = line.next;
  }
}

// Where a section and one of its keys sit. Only the first section of a name
// counts, and in it the first line of the key.
struct Location {
  bool sectionFound = false;
  Line header;
  std::size_t sectionEnd = 0;    // begin of the next header, or the file's end
  std::size_t afterLastKey = 0;  // where a new key line goes
  bool keyFound = false;
  Line keyLine;
};

Location Locate(std::string_view content, std::string_view section, const char* key) {
  Location at;
  at.sectionEnd = content.size();
  std::string_view keyName = key ? Trim(key) : std::string_view{};
  ForEachLine(content, [&](const Line& line) {
    if (line.kind == LineKind::kSection) {
      if (at.sectionFound) {
        at.sectionEnd = line.begin;
        return false;
      }
      if (SameName(line.name, section)) {
        at.sectionFound = true;
        at.header = line;
        at.afterLastKey = line.next;
      }
      return true;
    }
    if (at.sectionFound && line.kind == LineKind::kKey) {
      at.afterLastKey = line.next;
      if (key && !at.keyFound && SameName(line.name, keyName)) {
        at.keyFound = true;
        at.keyLine = line;
      }
    }
    return true;
  });
  return at;
}

// One pair of matching quotes around a value is not part of it.
std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// The value of section/key, pointing into content; false when the file, the
// section or the key is missing.
bool LookUp(const char* section, const char* key, const char* path, std::string* content,
            std::string_view* value) {
  if (!section || !key || !ReadWholeFile(path, content)) return false;
  Location at = Locate(*content, Trim(section), key);
  if (!at.keyFound) return false;
  *value = Unquote(at.keyLine.value);
  return true;
}

// "0x"/"0X" then hexadecimal, otherwise decimal, after an optional sign; the
// first other character ends the number. Kept to its low 32 bits.
std::uint32_t ParseInteger(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint32_t base = 10;
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  std::uint32_t value = 0;
  for (; i < text.size(); ++i) {
    char c = LowerAscii(text[i]);
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9')
      digit = static_cast<std::uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    else
      break;
    if (digit >= base) break;
    value = value * base + digit;  // unsigned: wraps past 32 bits
  }
  return negative ? 0u - value : value;
}

// Copies at most size - 1 characters and a terminator; answers the count copied.
std::uint32_t CopyOut(std::string_view text, char* buffer, std::uint32_t size) {
  if (!buffer || size == 0) return 0;
  std::size_t count = text.size() < size ? text.size() : size - 1;
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
  return static_cast<std::uint32_t>(count);
}

// A list of names, each ending in a null, then one more null. When it does
// not fit, the last name is cut and followed by two nulls, and the count is
// size - 2.
std::uint32_t CopyOutList(std::string_view list, char* buffer, std::uint32_t size) {
  if (!buffer || size == 0) return 0;
  if (size == 1) {
    buffer[0] = '\0';
    return 0;
  }
  if (list.empty()) {
    buffer[0] = buffer[1] = '\0';
    return 0;
  }
  if (list.size() < size) {
    std::memcpy(buffer, list.data(), list.size());
    buffer[list.size()] = '\0';
    return static_cast<std::uint32_t>(list.size());
  }
  std::memcpy(buffer, list.data(), size - 2);
  buffer[size - 2] = buffer[size - 1] = '\0';
  return size - 2;
}

// The section names of the file (section null) or the key names of the
// first section of that name (key null), as Windows lists them.
std::string NameList(const char* section, const std::string& content) {
  std::string list;
  std::string_view wanted = section ? Trim(section) : std::string_view{};
  bool inside = false, seen = false;
  ForEachLine(content, [&](const Line& line) {
    if (line.kind == LineKind::kSection) {
      if (!section) {
        list.append(line.name).push_back('\0');
        return true;
      }
      if (seen) return false;
      inside = seen = SameName(line.name, wanted);
      return true;
    }
    if (inside && line.kind == LineKind::kKey) list.append(line.name).push_back('\0');
    return true;
  });
  return list;
}

bool HasLineBreak(const char* text) { return text && std::strpbrk(text, "\r\n") != nullptr; }

}  // namespace

std::uint32_t ProfileReadInt(const char* section, const char* key, int defaultValue,
                             const char* path) {
  std::lock_guard<std::mutex> hold(g_profileLock);
  std::string content;
  std::string_view value;
  if (!LookUp(section, key, path, &content, &value))
    return static_cast<std::uint32_t>(defaultValue);
  return ParseInteger(value);
}

std::uint32_t ProfileReadString(const char* section, const char* key, const char* defaultValue,
                                char* buffer, std::uint32_t size, const char* path) {
  std::lock_guard<std::mutex> hold(g_profileLock);
  std::string content;
  if (!section || !key) {
    if (!ReadWholeFile(path, &content)) return CopyOutList({}, buffer, size);
    return CopyOutList(NameList(section, content), buffer, size);
  }
  std::string_view value;
  if (LookUp(section, key, path, &content, &value)) return CopyOut(value, buffer, size);
  // Windows drops trailing blanks of the default.
  std::string_view fallback = defaultValue ? defaultValue : "";
  while (!fallback.empty() && fallback.back() == ' ') fallback.remove_suffix(1);
  return CopyOut(fallback, buffer, size);
}

bool ProfileWriteString(const char* section, const char* key, const char* value, const char* path) {
  // A line break would split the line and could forge a section or a key.
  if (!section || !path || HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value))
    return false;
  std::lock_guard<std::mutex> hold(g_profileLock);
  std::string content;
  bool exists = ReadWholeFile(path, &content);
  std::string_view sectionName = Trim(section);
  Location at = Locate(content, sectionName, key);

  if (!key || !value) {
    // Null key: delete the section; null value: delete the key.
    if (!exists) return true;
    if (!key && at.sectionFound)
      content.erase(at.header.begin, at.sectionEnd - at.header.begin);
    else if (key && at.keyFound)
      content.erase(at.keyLine.begin, at.keyLine.next - at.keyLine.begin);
    else
      return true;
    return WriteWholeFile(path, content);
  }

  if (at.keyFound) {
    // Keep the key as the file spells it and the line's own ending.
    std::string line(at.keyLine.name);
    line.append("=").append(value);
    content.replace(at.keyLine.begin, at.keyLine.end - at.keyLine.begin, line);
    return WriteWholeFile(path, content);
  }

  std::string added;
  std::size_t insertAt = at.sectionFound ? at.afterLastKey : content.size();
  // The line before the insertion may be the file's last, without a break.
  if (insertAt > BodyStart(content) && content[insertAt - 1] != '\n') added.append(kNewLine);
  if (!at.sectionFound) added.append("[").append(sectionName).append("]").append(kNewLine);
  added.append(Trim(key)).append("=").append(value).append(kNewLine);
  content.insert(insertAt, added);
  return WriteWholeFile(path, content);
}

}  // namespace lw::platform

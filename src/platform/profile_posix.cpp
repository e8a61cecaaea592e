// Profile (INI) files on POSIX, with the meaning GetPrivateProfileIntA,
// GetPrivateProfileStringA, GetPrivateProfileSectionA and their two writers
// have on Windows. The files are small and read rarely, so every call reads
// the whole file; a write edits only the lines it must and leaves every other
// byte alone, since MCM and people edit these files too, and replaces the
// file in one step, so that a crash never leaves it cut.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/posix_path.h"
#include "platform/profile_number.h"

namespace lw::platform {
namespace {

// Windows serialises the profile calls of a process; a reader must never see
// the file half rewritten by another thread's write.
std::mutex g_profileLock;

constexpr std::string_view kNewLine = "\r\n";

// White space as the profile functions trim it, and the DOS end-of-file mark.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\x1A';
}

// Names and values are C strings to the profile functions: a NUL in the
// file ends them.
std::string_view UpToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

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

constexpr std::string_view kUtf16Mark = "\xFF\xFE";

// A UTF-16 LE file (with its mark) as the "A" functions see it: each unit
// one character, and one past Latin-1 a '?'.
std::string FromUtf16(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() / 2);
  for (std::size_t i = kUtf16Mark.size(); i + 1 < bytes.size(); i += 2) {
    const unsigned unit = static_cast<unsigned char>(bytes[i]) |
                          static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    text.push_back(unit <= 0xFF ? static_cast<char>(unit) : '?');
  }
  return text;
}

std::string ToUtf16(std::string_view text) {
  std::string bytes(kUtf16Mark);
  for (char c : text) {
    bytes.push_back(c);
    bytes.push_back('\0');
  }
  return bytes;
}

// Whole file, the raw bytes; false when it can't be read (missing, a folder,
// no path).
bool ReadRawFile(const std::string& path, std::string* content) {
  content->clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  // Sized once from the file's length; a file that grows meanwhile is read on.
  std::size_t room = ::fstat(fd, &info) == 0 && info.st_size > 0
                         ? static_cast<std::size_t>(info.st_size) + 1
                         : 4096;
  bool ok = true;
  std::size_t used = 0;
  for (;;) {
    content->resize(used + room);
    const ssize_t got = ::read(fd, content->data() + used, room);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    used += static_cast<std::size_t>(got);
    room = static_cast<std::size_t>(got) == room ? room * 2 : room - static_cast<std::size_t>(got);
  }
  ::close(fd);
  content->resize(ok ? used : 0);
  return ok;
}

// Whole file as text; a UTF-16 file is read as such, and *utf16 says so.
bool ReadWholeFile(const char* path, std::string* content, bool* utf16 = nullptr) {
  content->clear();
  if (utf16) *utf16 = false;
  if (!path || !ReadRawFile(PosixPath(path), content)) return false;
  if (content->substr(0, kUtf16Mark.size()) == kUtf16Mark) {
    *content = FromUtf16(*content);
    if (utf16) *utf16 = true;
  }
  return true;
}

bool WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    ssize_t wrote = ::write(fd, content.data(), content.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    content.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

// The new content goes into a file beside the old one, which then takes its
// place: whenever the process dies, the file is the old one or the new one.
// utf16: what the read before the write found, so that a rewrite keeps a
// UTF-16 file so.
bool WriteWholeFile(const char* path, std::string_view content, bool utf16) {
  const std::string target = PosixPath(path);
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  // A file the user may not write stays as it is, as on Windows; one without
  // any write permission is read-only for everyone, root too, as a file with
  // the read-only attribute is for an administrator.
  if (exists &&
      (::access(target.c_str(), W_OK) != 0 || (S_ISREG(old.st_mode) && (old.st_mode & 0222) == 0)))
    return false;
  const std::string encoded = exists && utf16 ? ToUtf16(content) : std::string();
  if (!encoded.empty()) content = encoded;
  const std::string temporary = target + ".tmp";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  if (exists && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
  // No fsync: the rename is what a killed process can't cut; the file only
  // stands in for the Windows profile functions, which do not sync either.
  bool ok = WriteAll(fd, content);
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

// kBare: text without '=' that is no header and no comment: a key without
// a value, listed by the section functions and found by the key functions,
// which answer the default for it.
enum class LineKind { kOther, kSection, kKey, kBare };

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
  // CR LF, LF, or a CR alone ends a line. Two memchr, not find_first_of,
  // which tests each character against the set in turn.
  const char* from = content.data() + begin;
  std::size_t rest = content.size() - begin;
  if (const void* lf = std::memchr(from, '\n', rest))
    rest = static_cast<std::size_t>(static_cast<const char*>(lf) - from);
  const void* cr = std::memchr(from, '\r', rest);
  const char* stop = cr ? static_cast<const char*>(cr) : from + rest;
  std::size_t newline = stop == content.data() + content.size()
                            ? std::string_view::npos
                            : static_cast<std::size_t>(stop - content.data());
  if (newline == std::string_view::npos) {
    line.end = line.next = content.size();
  } else {
    line.end = newline;
    line.next = newline + 1;
    if (content[newline] == '\r' && line.next < content.size() && content[line.next] == '\n')
      ++line.next;
  }

  std::string_view text = Trim(content.substr(begin, line.end - begin));
  if (text.empty() || text.front() == ';') return line;
  if (text.front() == '[') {
    // The name runs to the line's last ']'; without one, the line is a key.
    std::size_t close = text.rfind(']');
    if (close != std::string_view::npos) {
      line.kind = LineKind::kSection;
      line.name = UpToNul(Trim(text.substr(1, close - 1)));
      return line;
    }
  }
  std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) {
    line.name = UpToNul(text);
    if (!line.name.empty()) line.kind = LineKind::kBare;
    return line;
  }
  line.kind = LineKind::kKey;
  line.name = UpToNul(Trim(text.substr(0, equals)));
  line.value = UpToNul(Trim(text.substr(equals + 1)));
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
// counts, and in it the first line of the key, with or without a value.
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
    if (at.sectionFound && (line.kind == LineKind::kKey || line.kind == LineKind::kBare)) {
      if (line.kind == LineKind::kKey) at.afterLastKey = line.next;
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
  if (!at.keyFound || at.keyLine.kind != LineKind::kKey) return false;
  *value = Unquote(at.keyLine.value);
  return true;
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
// not fit, with its last null, in size - 1 characters, it is cut there and
// followed by two nulls, and the count is size - 2.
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
  if (list.size() <= size - 2) {
    std::memcpy(buffer, list.data(), list.size());
    buffer[list.size()] = '\0';
    return static_cast<std::uint32_t>(list.size());
  }
  std::memcpy(buffer, list.data(), size - 2);
  buffer[size - 2] = buffer[size - 1] = '\0';
  return size - 2;
}

// The section names of the file (section null) or the key names of the
// first section of that name (key null), as Windows lists them: a section
// without a name is not listed, and a section asked for by name is, as
// by GetPrivateProfileSectionA, not trimmed.
std::string NameList(const char* section, const std::string& content) {
  std::string list;
  std::string_view wanted = section ? std::string_view(section) : std::string_view{};
  bool inside = false, seen = false;
  ForEachLine(content, [&](const Line& line) {
    if (line.kind == LineKind::kSection) {
      if (!section) {
        if (!line.name.empty()) list.append(line.name).push_back('\0');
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
  return ProfileNumber(value);
}

std::uint32_t ProfileReadString(const char* section, const char* key, const char* defaultValue,
                                char* buffer, std::uint32_t size, const char* path) {
  std::lock_guard<std::mutex> hold(g_profileLock);
  std::string content;
  std::string_view fallback = defaultValue ? defaultValue : "";
  if (!section) {
    if (!ReadWholeFile(path, &content)) return CopyOutList({}, buffer, size);
    return CopyOutList(NameList(section, content), buffer, size);
  }
  if (!key) {
    std::string list;
    if (ReadWholeFile(path, &content)) list = NameList(section, content);
    // A section without keys (or missing) answers the default, as text; so
    // does one whose first key has no name, as the list then reads empty.
    // A buffer of 2 has no room for a name, and gets the default too.
    if (size > 2 && !list.empty() && list.front() != '\0') return CopyOutList(list, buffer, size);
    return CopyOut(Unquote(fallback), buffer, size);
  }
  // For a key, Windows drops trailing blanks of the default.
  while (!fallback.empty() && fallback.back() == ' ') fallback.remove_suffix(1);
  std::string_view value;
  if (LookUp(section, key, path, &content, &value)) return CopyOut(value, buffer, size);
  return CopyOut(Unquote(fallback), buffer, size);
}

bool ProfileWriteString(const char* section, const char* key, const char* value, const char* path) {
  // A line break would split the line and could forge a section or a key.
  if (!section || !path || HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value))
    return false;
  std::lock_guard<std::mutex> hold(g_profileLock);
  std::string content;
  bool utf16 = false;
  bool exists = ReadWholeFile(path, &content, &utf16);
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
    return WriteWholeFile(path, content, utf16);
  }

  if (at.keyFound) {
    // Keep the key as the file spells it and the line's own ending.
    std::string line(at.keyLine.name);
    line.append("=").append(value);
    content.replace(at.keyLine.begin, at.keyLine.end - at.keyLine.begin, line);
    return WriteWholeFile(path, content, utf16);
  }

  std::string added;
  std::size_t insertAt = at.sectionFound ? at.afterLastKey : content.size();
  // The line before the insertion may be the file's last, without a break.
  if (insertAt > BodyStart(content) && content[insertAt - 1] != '\n' &&
      content[insertAt - 1] != '\r')
    added.append(kNewLine);
  if (!at.sectionFound) added.append("[").append(sectionName).append("]").append(kNewLine);
  added.append(Trim(key)).append("=").append(value).append(kNewLine);
  content.insert(insertAt, added);
  return WriteWholeFile(path, content, utf16);
}

std::uint32_t ProfileReadSection(const char* section, char* buffer, std::uint32_t size,
                                 const char* path) {
  std::lock_guard<std::mutex> hold(g_profileLock);
  std::string content;
  std::string list;
  if (section && ReadWholeFile(path, &content)) {
    list.reserve(content.size());  // never longer than the file
    // The name asked for is not trimmed, unlike the key functions'.
    std::string_view wanted = section;
    bool inside = false, seen = false;
    ForEachLine(content, [&](const Line& line) {
      if (line.kind == LineKind::kSection) {
        if (seen) return false;
        inside = seen = SameName(line.name, wanted);
        return true;
      }
      if (inside && line.kind == LineKind::kKey)
        list.append(line.name).append("=").append(line.value).push_back('\0');
      else if (inside && line.kind == LineKind::kBare)
        list.append(line.name).push_back('\0');
      return true;
    });
  }
  return CopyOutList(list, buffer, size);
}

bool ProfileWriteSection(const char* section, const char* lines, const char* path) {
  if (!section || !path || HasLineBreak(section)) return false;
  // The new key lines, each as given, in order.
  std::string body;
  if (lines) {
    std::size_t length = 0;
    for (const char* line = lines; *line; line += std::strlen(line) + 1) {
      if (HasLineBreak(line)) return false;
      length += std::strlen(line) + kNewLine.size();
    }
    body.reserve(length);
    for (const char* line = lines; *line; line += std::strlen(line) + 1)
      body.append(line).append(kNewLine);
  }
  std::lock_guard<std::mutex> hold(g_profileLock);
  std::string content;
  bool utf16 = false;
  ReadWholeFile(path, &content, &utf16);
  std::string_view sectionName = Trim(section);
  // One pass: where the section is, and its comments and blank lines, which
  // stay, after the new key lines.
  Location at;
  at.sectionEnd = content.size();
  std::string kept;
  ForEachLine(content, [&](const Line& line) {
    if (line.kind == LineKind::kSection) {
      if (at.sectionFound) {
        at.sectionEnd = line.begin;
        return false;
      }
      if (SameName(line.name, sectionName)) {
        at.sectionFound = true;
        at.header = line;
      }
      return true;
    }
    if (at.sectionFound && line.kind != LineKind::kKey && line.kind != LineKind::kBare)
      kept.append(content, line.begin, line.next - line.begin);
    return true;
  });
  if (!at.sectionFound) {
    std::string added;
    if (content.size() > BodyStart(content) && content.back() != '\n' && content.back() != '\r')
      added.append(kNewLine);
    added.append("[").append(sectionName).append("]").append(kNewLine).append(body);
    content.append(added);
    return WriteWholeFile(path, content, utf16);
  }
  // The section's key lines give way to the new ones, right after its
  // header.
  std::string written;
  written.reserve(content.size() + kNewLine.size() + body.size());
  written.append(content, 0, at.header.next);
  if (at.header.next == at.header.end) written.append(kNewLine);  // the file's last line
  written.append(body).append(kept).append(content, at.sectionEnd);
  return WriteWholeFile(path, written, utf16);
}

}  // namespace lw::platform

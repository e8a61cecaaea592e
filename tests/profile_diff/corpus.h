#pragma once
// A seeded corpus of profile files and, for each, a fixed list of reads. The
// POSIX profile code and the Win32 profile functions (under Wine) both run
// every read of every file and print one line each; the two outputs must be
// the same. File n is made from n alone, so any one of them can be made
// again on its own.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "image/rng.h"

namespace lw::test::profile_diff {

inline constexpr std::uint32_t kFileCount = 6000;

// The simulator's splitmix64: the same numbers on every compiler and C
// library, unlike the standard distributions.
using Random = sim::Rng;

enum class ReadKind {
  kSection,       // GetPrivateProfileSectionA
  kString,        // GetPrivateProfileStringA with a section and a key
  kKeyNames,      // GetPrivateProfileStringA with a null key
  kSectionNames,  // GetPrivateProfileStringA with a null section
};

struct Read {
  ReadKind kind = ReadKind::kString;
  std::string section;
  std::string key;
  bool nullDefault = false;
  std::string defaultValue;
  std::uint32_t size = 0;
};

struct CorpusFile {
  bool exists = true;
  std::string bytes;  // the file as it lies on disk
  std::vector<Read> reads;
};

namespace detail {

// Names come from small pools, so that sections and keys repeat, in other
// cases and with blanks around them.
inline constexpr std::string_view kSectionNames[] = {
    "S", "Settings", "0001000A", "Two Words", "x", "Lanternwick", "caf\xC3\xA9", "a.b", "S2", "1",
};
inline constexpr std::string_view kKeyNames[] = {
    "k", "key", "iQuickUseHotkey", "g_player", "two words", "K2", "x.y", "caf\xC3\xA9", "1", "b",
};
// Sections and keys that no file holds.
inline constexpr std::string_view kAbsentNames[] = {"Nowhere", "missing", "Settings2", "kk"};

inline std::string Repeat(std::string_view unit, std::size_t length) {
  std::string text;
  while (text.size() < length) text.append(unit);
  text.resize(length);
  return text;
}

// The same name with some letters in the other case.
inline std::string OtherCase(Random& random, std::string_view name) {
  std::string text(name);
  for (char& c : text) {
    if (!random.Percent(50)) continue;
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

inline std::string Blanks(Random& random) {
  static constexpr std::string_view kBlanks[] = {"",   "", "", " ", "  ", "\t", " \t ", "",
                                                 "\v", "", "", "",  "",   "",   "\x1A"};
  return std::string(random.Pick(kBlanks));
}

// No quoted value, its quotes taken off, is one shorter than a size Size()
// gives: Wine then drops its last character though it fits, where Windows
// keeps it (the profile table holds that corner).
inline std::string Value(Random& random) {
  switch (random.Below(24)) {
    case 0:
    case 1:
      return "";
    case 2:
      return "1";
    case 3:
      return "0x01B0EA30";
    case 4:
      return "text with spaces";
    case 5:
      return "\"quoted text\"";
    case 6:
      return "\"  blanks inside  \"";
    case 7:
      return "'single word'";
    case 8:
      return "\"mismatched'";
    case 9:
      return "\"";
    case 10:
      return "\"\"";
    case 11:
      return "a=b=c";
    case 12:
      return "v ; not a comment";
    case 13:
      return "v # nor this";
    case 14:
      return "h\xC3\xA9llo \xE2\x82\xAC";  // UTF-8
    case 15:
      return "a\tb";
    case 16:
      return "\"\"inner bit\"\"";
    case 17:
      // Longer than most buffers.
      return Repeat("0123456789abcdef", 200 + random.Below(900));
    case 18:
      return Repeat("long ", 1000 + random.Below(4000));
    case 19:
      return "[not a section]";
    case 20:
      return "\"quoted\" then text";
    case 21:
      return "-12";
    default:
      return std::to_string(random.Below(100000));
  }
}

struct Section {
  std::string name;  // as the pool spells it
  std::vector<std::string> keys;
};

class Builder {
 public:
  // style: 0 CR LF, 1 LF, 2 CR alone, else each line its own.
  Builder(Random& random, int style) : random_(random), style_(style) {}

  // One line ending, as the file's style wants.
  void End() {
    switch (style_) {
      case 0:
        text_.append("\r\n");
        break;
      case 1:
        text_.append("\n");
        break;
      case 2:
        text_.append("\r");
        break;
      default: {
        static constexpr std::string_view kEnds[] = {"\r\n", "\n", "\r", "\r\n", "\n\r"};
        text_.append(random_.Pick(kEnds));
      }
    }
  }

  void Line(std::string_view line) {
    text_.append(line);
    End();
  }

  void Header(std::string_view name) {
    namelessKey_ = false;
    std::string line =
        Blanks(random_) + "[" + Blanks(random_) + OtherCase(random_, name) + Blanks(random_);
    switch (random_.Below(12)) {
      case 0:
        line += "] ; note";
        break;
      case 1:
        line += "]tail";
        break;
      case 2:
        line += "]]";
        break;
      case 3:
        break;  // no closing bracket
      default:
        line += "]";
    }
    Line(line);
  }

  void Key(std::string_view key, std::string_view value) {
    std::string line = Blanks(random_) + OtherCase(random_, key) + Blanks(random_);
    line += random_.Percent(5) ? "==" : "=";
    line += Blanks(random_);
    line += value;
    line += Blanks(random_);
    Line(line);
  }

  void Noise() {
    switch (random_.Below(11)) {
      case 0:
        return Line("");
      case 1:
        return Line("   ");
      case 2:
        return Line("; a comment");
      case 3:
        return Line(";k=1");
      case 4:
        return Line("# hash comment");
      case 5:
        return Line("#k=2");
      case 6:
        return Line("novalue");
      case 7:
        return Line("  bare words  ");
      case 8:
        // One key without a name in a section at most: Windows says nothing
        // of them, and Wine drops such a line that follows another.
        if (namelessKey_) return Line("novalue");
        namelessKey_ = true;
        return Line("=no key");
      case 9:
        return Line("[]");
      default:
        return Line(" ;k=3");
    }
  }

  std::string& text() { return text_; }

 private:
  Random& random_;
  int style_;
  std::string text_;
  bool namelessKey_ = false;
};

// Buffer sizes, small ones most. A section's list is never read into fewer
// than 2 bytes, the room of an empty list's two nulls: Windows says nothing
// of a smaller buffer, and Wine writes both nulls into it all the same.
inline std::uint32_t Size(Random& random, ReadKind kind) {
  static constexpr std::uint32_t kSizes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 13, 16, 24, 32, 64};
  if (random.Percent(25)) return 260;
  if (random.Percent(20)) return 4096;
  const std::uint32_t size = random.Pick(kSizes);
  return kind == ReadKind::kSection && size < 2 ? size + 2 : size;
}

inline std::string Padded(Random& random, std::string_view name) {
  // Blanks around a name asked for are trimmed by both; tabs are left out,
  // since a caller's name is not a line of the file.
  std::string text = OtherCase(random, name);
  if (random.Percent(10)) text = " " + text;
  if (random.Percent(10)) text += "  ";
  return text;
}

}  // namespace detail

inline CorpusFile MakeFile(std::uint32_t index) {
  using namespace detail;
  Random random(0x4C616E7465726E77ull ^
                (static_cast<std::uint64_t>(index) * 0xD1B54A32D192ED03ull));
  CorpusFile file;
  Builder out(random, static_cast<int>(random.Below(5)));

  std::vector<Section> sections;
  const std::uint32_t shape = random.Below(100);
  file.exists = shape != 0;
  if (shape >= 3) {
    if (random.Percent(15)) {
      // A key before the first section is in none.
      out.Key(random.Pick(kKeyNames), Value(random));
      out.Noise();
    }
    const std::uint32_t sectionCount = shape < 6 ? 0 : 1 + random.Below(5);
    for (std::uint32_t s = 0; s < sectionCount; ++s) {
      Section section;
      // Repeat an earlier section now and then.
      section.name = !sections.empty() && random.Percent(20)
                         ? sections[random.Below(static_cast<std::uint32_t>(sections.size()))].name
                         : std::string(random.Pick(kSectionNames));
      out.Header(section.name);
      const std::uint32_t lines = random.Below(8);
      for (std::uint32_t l = 0; l < lines; ++l) {
        if (random.Percent(25)) {
          out.Noise();
          continue;
        }
        std::string key =
            !section.keys.empty() && random.Percent(15)
                ? section.keys[random.Below(static_cast<std::uint32_t>(section.keys.size()))]
                : std::string(random.Pick(kKeyNames));
        section.keys.push_back(key);
        out.Key(key, Value(random));
      }
      sections.push_back(section);
    }
    if (shape < 6) out.Noise();
  }
  std::string text = std::move(out.text());
  // No final line break.
  if (random.Percent(25)) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  }
  if (random.Percent(4) && !text.empty())
    text.insert(random.Below(static_cast<std::uint32_t>(text.size())), 1, '\0');

  const std::uint32_t encoding = random.Below(100);
  if (encoding < 9) {
    // What a UTF-16 or UTF-8 file's other characters become is the ANSI code
    // page's business, which differs from one Windows to the next.
    for (char& c : text)
      if (static_cast<unsigned char>(c) >= 0x80) c = 'u';
  }
  if (encoding < 5) {
    // UTF-16 LE with its mark.
    std::string wide = "\xFF\xFE";
    for (char c : text) {
      wide.push_back(c);
      wide.push_back('\0');
    }
    text = wide;
  } else if (encoding < 9) {
    text = "\xEF\xBB\xBF" + text;
  }
  file.bytes = std::move(text);

  // The reads: sections present (in other cases), repeated and missing;
  // keys present, repeated and missing; and both name lists. Few of them,
  // as each costs Wine a fresh look at the file.
  auto someSection = [&](const Section** chosen) -> std::string {
    *chosen = nullptr;
    if (sections.empty() || random.Percent(15)) return std::string(random.Pick(kAbsentNames));
    *chosen = &sections[random.Below(static_cast<std::uint32_t>(sections.size()))];
    return Padded(random, (*chosen)->name);
  };
  auto someDefault = [&](Read& read) {
    switch (random.Below(7)) {
      case 0:
        read.nullDefault = true;
        break;
      case 1:
        break;
      case 2:
        read.defaultValue = "dflt";
        break;
      case 3:
        read.defaultValue = " dflt  ";
        break;
      case 4:
        read.defaultValue = Repeat("default ", 300);
        break;
      case 5:
        read.defaultValue = "\"quoted default\"";
        break;
      default:
        read.defaultValue = "0x10";
    }
  };
  const Section* chosen = nullptr;
  for (int i = 0; i < 3; ++i) {
    Read read;
    read.kind = ReadKind::kSection;
    read.section = someSection(&chosen);
    read.size = i == 0 ? 4096 : Size(random, read.kind);
    file.reads.push_back(read);
  }
  for (int i = 0; i < 4; ++i) {
    Read read;
    read.kind = ReadKind::kString;
    read.section = someSection(&chosen);
    std::string key(random.Pick(kKeyNames));
    if (chosen && !chosen->keys.empty() && random.Percent(80))
      key = chosen->keys[random.Below(static_cast<std::uint32_t>(chosen->keys.size()))];
    read.key = random.Percent(10) ? std::string(random.Pick(kAbsentNames)) : Padded(random, key);
    someDefault(read);
    read.size = i == 0 ? 260 : Size(random, read.kind);
    file.reads.push_back(read);
  }
  for (int i = 0; i < 2; ++i) {
    Read read;
    read.kind = ReadKind::kKeyNames;
    read.section = someSection(&chosen);
    someDefault(read);
    read.size = i == 0 ? 4096 : Size(random, read.kind);
    file.reads.push_back(read);
  }
  Read names;
  names.kind = ReadKind::kSectionNames;
  someDefault(names);
  names.size = random.Percent(50) ? 4096 : Size(random, names.kind);
  file.reads.push_back(names);
  return file;
}

// How a read or an answer is shown: printable ASCII as it is, the rest escaped.
inline std::string Escaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u >= 0x7F) {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

inline std::string Describe(const Read& read) {
  std::string text;
  const std::string fallback = read.nullDefault ? "null" : Escaped(read.defaultValue);
  switch (read.kind) {
    case ReadKind::kSection:
      text = "GetPrivateProfileSectionA(" + Escaped(read.section);
      break;
    case ReadKind::kString:
      text = "GetPrivateProfileStringA(" + Escaped(read.section) + ", " + Escaped(read.key) + ", " +
             fallback;
      break;
    case ReadKind::kKeyNames:
      text = "GetPrivateProfileStringA(" + Escaped(read.section) + ", null, " + fallback;
      break;
    case ReadKind::kSectionNames:
      text = "GetPrivateProfileStringA(null, null, " + fallback;
      break;
  }
  return text + ", size " + std::to_string(read.size) + ")";
}

inline constexpr char kUntouched = '\x7F';
inline constexpr std::uint32_t kGuard = 16;
// Marks of an answer no profile function may give, on either side.
inline constexpr std::string_view kOverrun = " WROTE PAST THE BUFFER";
inline constexpr std::string_view kUnterminated = " NOT TERMINATED";

// The answer of a read as one line: the count, then the bytes the call must
// have written, then whether anything past the buffer's size was touched or
// the terminator is missing. `buffer` holds size + kGuard bytes, filled with
// kUntouched before the call.
inline std::string Answer(const Read& read, std::uint32_t count, std::string_view buffer) {
  // A section's list is shown with both its nulls; of a list of names only
  // the first, as Wine leaves out the second of a cut list (the Win32 check
  // of the profile table holds that corner).
  std::size_t shown = static_cast<std::size_t>(count) + (read.kind == ReadKind::kSection ? 2 : 1);
  if (shown > read.size) shown = read.size;
  std::string line = std::to_string(count) + " " + Escaped(buffer.substr(0, shown));
  if (buffer.substr(read.size).find_first_not_of(kUntouched) != std::string_view::npos)
    line += kOverrun;
  const std::size_t end = count < read.size ? count : read.size - 1;
  if (read.size > 0 && buffer[end] != '\0') line += kUnterminated;
  return line;
}

// Runs every read of a file with `call(read, buffer)`, which answers the
// count, and appends one line per read to `out`.
template <class Call>
void RunReads(std::uint32_t index, const CorpusFile& file, Call call, std::string* out) {
  std::string buffer;
  for (std::size_t r = 0; r < file.reads.size(); ++r) {
    const Read& read = file.reads[r];
    buffer.assign(read.size + kGuard, kUntouched);
    const std::uint32_t count = call(read, buffer.data());
    out->append(std::to_string(index)).append(" ").append(std::to_string(r)).append(" ");
    out->append(Answer(read, count, buffer)).push_back('\n');
  }
}

// Both sides lay the generated files down the same way.
inline bool WriteBytes(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

}  // namespace lw::test::profile_diff

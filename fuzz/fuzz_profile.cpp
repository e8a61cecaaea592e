// Profile files of any content: the reads stay inside their buffers and
// always terminate them, both reads agree on what is missing, and a write is
// read back as written without disturbing any other key.
#include <strings.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_scratch.h"
#include "platform/platform.h"

namespace {

using lw::platform::ProfileReadInt;
using lw::platform::ProfileReadString;
using lw::platform::ProfileWriteString;

constexpr char kUntouched = '\x7F';
constexpr std::size_t kGuard = 8;

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "profile invariant broken: %s\n", what);
  std::abort();
}

// In a scratch folder of this run's own, removed at exit.
const std::string& FilePath() {
  static const std::string path = lw_fuzz::ScratchFolder("profile").empty()
                                      ? ""
                                      : lw_fuzz::ScratchFolder("profile") + "/file.ini";
  return path;
}

bool PutFile(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(FilePath().c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && ok;
}

// A name as the file itself spells it, so that lookups also hit: the text
// between the first `open` and the next `close`, without nulls or breaks.
std::string NameFrom(std::string_view input, char open, char close) {
  std::size_t begin = open ? input.find(open) : 0;
  if (begin == std::string_view::npos) return "k";
  if (open) ++begin;
  std::size_t end = input.find(close, begin);
  if (end == std::string_view::npos) end = input.size();
  std::string name(input.substr(begin, end - begin < 64 ? end - begin : 64));
  for (char& c : name)
    if (c == '\0' || c == '\r' || c == '\n') c = '_';
  return name;
}

// One string read with a guarded buffer; answers the text before the terminator.
std::string ReadText(const char* section, const char* key, const char* fallback,
                     std::uint32_t size) {
  char buffer[300];
  Require(sizeof buffer >= size + kGuard, "fuzz buffer too small");
  std::memset(buffer, kUntouched, sizeof buffer);
  std::uint32_t count = ProfileReadString(section, key, fallback, buffer, size, FilePath().c_str());
  if (size == 0) {
    Require(count == 0, "count with a buffer of 0");
    Require(buffer[0] == kUntouched, "wrote into a buffer of 0");
  } else {
    Require(count < size, "count not below the size");
    Require(buffer[count] == '\0', "no terminator after the count");
  }
  for (std::size_t i = size; i < size + kGuard; ++i)
    Require(buffer[i] == kUntouched, "wrote past the buffer size");
  return std::string(buffer, size == 0 ? 0 : count);
}

void CheckLookup(const char* section, const char* key) {
  const char* path = FilePath().c_str();
  bool intMissing = ProfileReadInt(section, key, 1, path) != ProfileReadInt(section, key, 2, path);
  std::string a = ReadText(section, key, "<a>", 260);
  bool textMissing = a != ReadText(section, key, "<b>", 260);
  Require(intMissing == textMissing, "integer and text reads disagree on a missing key");
  if (textMissing) Require(a == "<a>", "missing key does not give the default");
  for (std::uint32_t size : {0u, 1u, 2u, 7u}) {
    std::string cut = ReadText(section, key, "<a>", size);
    Require(size == 0 || a.compare(0, cut.size(), cut) == 0, "cut value is not a prefix");
  }
}

// The lookup's own rule: blanks around a name don't count, nor ASCII case.
bool SameName(std::string_view name, std::string_view wanted) {
  while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  return name.size() == wanted.size() && strncasecmp(name.data(), wanted.data(), name.size()) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  lw_fuzz::MakePathsAbsolute(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!PutFile(data, size)) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string section = NameFrom(input, '[', ']');
  std::string key =
      NameFrom(input.substr(input.find('\n') == std::string_view::npos ? input.size()
                                                                       : input.find('\n') + 1),
               '\0', '=');

  CheckLookup("Settings", "iQuickUseHotkey");
  CheckLookup(section.c_str(), key.c_str());
  ReadText(nullptr, nullptr, nullptr, 260);
  ReadText(section.c_str(), nullptr, nullptr, 260);
  ReadText(nullptr, nullptr, nullptr, 5);

  const char* path = FilePath().c_str();
  std::string otherBefore = ReadText(section.c_str(), key.c_str(), "<missing>", 260);
  Require(ProfileWriteString("Settings", "iQuickUseHotkey", "-57", path), "write failed");
  Require(ProfileReadInt("settings", "IQUICKUSEHOTKEY", 0, path) == 0u - 57u,
          "integer written is not read back");
  Require(ReadText("Settings", "iQuickUseHotkey", "", 260) == "-57",
          "text written is not read back");
  if (!SameName(section, "Settings") || !SameName(key, "iQuickUseHotkey"))
    Require(ReadText(section.c_str(), key.c_str(), "<missing>", 260) == otherBefore,
            "write changed another key");

  ProfileWriteString(section.c_str(), key.c_str(), nullptr, path);
  ProfileWriteString(section.c_str(), nullptr, nullptr, path);
  std::remove(path);
  return 0;
}

// Holds the real Win32 profile functions to the same table of cases as the
// POSIX profile code, so that table says what Windows does rather than what
// we believe it does. Under Wine a few corners answer otherwise; those cases
// carry Wine's answer and it is the one expected there.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "file_bytes.h"
#include "profile_cases.h"

namespace {

using lw::test::ReadFileBytes;
using lw::test::profile::Answer;
using lw::test::profile::kReadCases;
using lw::test::profile::kWriteCases;
using lw::test::profile::Read;
using lw::test::profile::ReadCase;
using lw::test::profile::WriteCase;

// Buffers are filled with this before a call, so a byte that still holds it afterwards was not
// changed.
constexpr char kUntouched = '\x7F';
// Extra bytes kept behind the size that the function is told about, where an overrun would show.
constexpr std::size_t kGuard = 16;

// Wine's ntdll exports wine_get_version and Windows' own does not, so a null result means real
// Windows.
const char* WineVersion() {
  using Fn = const char*(CDECL*)();
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  auto fn =
      ntdll
          ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")))
          : nullptr;
  return fn ? fn() : nullptr;
}

std::string Printable(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // Bytes from 0x80 up may be negative as plain char. The unsigned copy makes 0xE9 print as \xE9
    // and not sign-extended.
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Binary mode keeps each line ending as the case gives it. The length comes from strlen, so
// content with NULs, such as UTF-16 text, cannot go through here.
bool WriteFileBytes(const std::string& path, const char* bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  std::size_t length = std::strlen(bytes);
  bool ok = std::fwrite(bytes, 1, length, file) == length;
  // fclose comes first in the expression so that the file is closed even after a short write, and
  // a failure while flushing counts as well.
  return std::fclose(file) == 0 && ok;
}

// Empty when the call answered as expected, else what went wrong.
std::string RunRead(const ReadCase& c, const Answer& want, const std::string& path) {
  // A null c.file means the case runs against a file that does not exist, which differs from an
  // empty one.
  if (c.file && !WriteFileBytes(path, c.file)) return "could not create " + path;
  if (c.read == Read::kInt) {
    UINT got = GetPrivateProfileIntA(c.section, c.key, c.intDefault, path.c_str());
    if (got == want.value) return {};
    return "answered " + std::to_string(got) + ", expected " + std::to_string(want.value);
  }
  // The call below is told c.size, not the real length. With a size of 5 the buffer has 21 bytes,
  // and bytes 5 to 20 must come back unchanged.
  std::string buffer(c.size + kGuard, kUntouched);
  DWORD got = GetPrivateProfileStringA(c.section, c.key, c.textDefault, buffer.data(), c.size,
                                       path.c_str());
  std::string problems;
  if (got != want.value)
    problems += "count " + std::to_string(got) + ", expected " + std::to_string(want.value) + "; ";
  std::string expected(want.text);
  // The returned count leaves out the terminator, so it is added here to have it compared as well.
  // A buffer of size 0 has no room for one.
  if (c.size > 0) expected.push_back('\0');
  if (buffer.compare(0, expected.size(), expected) != 0)
    problems += "buffer " + Printable(std::string_view(buffer).substr(0, expected.size())) +
                ", expected " + Printable(expected) + "; ";
  // The search begins at c.size, so it looks at the guard bytes alone.
  if (buffer.find_first_not_of(kUntouched, c.size) != std::string::npos)
    problems += "wrote past the buffer size; ";
  return problems;
}

// A null wantAfter means that no file may exist after the call. The file is compared byte for
// byte, so spacing and line endings count too.
std::string RunWrite(const WriteCase& c, const char* wantAfter, const std::string& path) {
  if (c.before && !WriteFileBytes(path, c.before)) return "could not create " + path;
  bool ok = WritePrivateProfileStringA(c.section, c.key, c.value, path.c_str()) != 0;
  std::string problems;
  if (ok != c.ok) problems += std::string("answered ") + (ok ? "true" : "false") + "; ";
  std::string after;
  bool exists = ReadFileBytes(path, &after);
  if (!wantAfter && exists) problems += "a file was left: " + Printable(after) + "; ";
  if (wantAfter && !exists) problems += "no file; ";
  if (wantAfter && exists && after != wantAfter)
    problems += "file " + Printable(after) + ", expected " + Printable(wantAfter) + "; ";
  // Only a successful write of a real value can be read back: a null value deletes the key and a
  // null key deletes the section.
  if (c.ok && c.key && c.value) {
    char buffer[260];
    // The default text tells a key that was not found from one whose value is empty.
    GetPrivateProfileStringA(c.section, c.key, "<missing>", buffer, sizeof buffer, path.c_str());
    if (std::strcmp(buffer, c.value) != 0) problems += "reads back " + Printable(buffer) + "; ";
  }
  return problems;
}

std::string RunSectionRead(const lw::test::profile::SectionReadCase& c, const std::string& path) {
  if (c.file && !WriteFileBytes(path, c.file)) return "could not create " + path;
  std::string buffer(c.size + kGuard, kUntouched);
  DWORD got = GetPrivateProfileSectionA(c.section, buffer.data(), c.size, path.c_str());
  std::string problems;
  if (got != c.count)
    problems += "count " + std::to_string(got) + ", expected " + std::to_string(c.count) + "; ";
  // The answer is a run of strings separated by NULs, so it is compared by length; a C string
  // comparison would stop after the first entry.
  if (buffer.compare(0, c.list.size(), c.list) != 0)
    problems += "buffer " + Printable(std::string_view(buffer).substr(0, c.list.size())) +
                ", expected " + Printable(c.list) + "; ";
  return problems;
}

std::string RunSectionWrite(const lw::test::profile::SectionWriteCase& c, const char* wantAfter,
                            const std::string& path) {
  if (c.before && !WriteFileBytes(path, c.before)) return "could not create " + path;
  std::string problems;
  // The function takes no length and reads NUL-ended lines up to an empty one, so c.lines has to
  // carry that ending itself.
  if (!WritePrivateProfileSectionA(c.section, c.lines.data(), path.c_str()))
    problems += "answered false; ";
  std::string after;
  // With no file there is nothing to compare, so this returns at once, keeping a failed answer
  // noted above.
  if (!ReadFileBytes(path, &after)) return problems + "no file; ";
  if (after != wantAfter)
    problems += "file " + Printable(after) + ", expected " + Printable(wantAfter) + "; ";
  return problems;
}

}  // namespace

int main() {
  const char* wine = WineVersion();
  char temp[MAX_PATH];
  DWORD length = GetTempPathA(sizeof temp, temp);
  // When the buffer is too small, GetTempPathA returns the size it needs instead of the length
  // written, so a large result is a failure too.
  if (length == 0 || length >= sizeof temp) {
    std::printf("profile: no temporary folder\n");
    return 2;
  }
  // Full paths throughout: a bare file name would be looked for in the Windows folder.
  std::string folder =
      std::string(temp) + "lw-profile-check-" + std::to_string(GetCurrentProcessId());
  // The process id keeps runs at the same time apart. An existing folder makes this call fail, so
  // files left by an earlier run cannot affect the cases.
  if (!CreateDirectoryA(folder.c_str(), nullptr)) {
    std::printf("profile: could not create %s\n", folder.c_str());
    return 2;
  }
  std::printf("profile: %s, files in %s\n", wine ? "under Wine" : "under Windows", folder.c_str());
  if (wine) std::printf("profile: Wine %s\n", wine);

  int passed = 0, failed = 0;
  // Empty problems count as a pass. wineAnswer only adds a note to the line, showing which
  // expectation was applied.
  auto report = [&](const char* kind, const char* name, bool wineAnswer,
                    const std::string& problems) {
    if (problems.empty()) {
      ++passed;
      std::printf("ok    %s: %s%s\n", kind, name, wineAnswer ? " (Wine's answer)" : "");
    } else {
      ++failed;
      std::printf("FAIL  %s: %s%s: %s\n", kind, name, wineAnswer ? " (Wine's answer)" : "",
                  problems.c_str());
    }
  };

  // One file per case: the profile functions cache files they have read.
  int index = 0;
  for (const ReadCase& c : kReadCases) {
    std::string path = folder + "\\read-" + std::to_string(index++) + ".ini";
    // Wine's expectation applies only under Wine and only to cases marked as different; all others
    // are held to the Windows answer there too.
    bool wineAnswer = wine && c.wineDiffers;
    report("read", c.name, wineAnswer, RunRead(c, wineAnswer ? c.wine : c.windows, path));
    DeleteFileA(path.c_str());
  }
  index = 0;
  for (const WriteCase& c : kWriteCases) {
    std::string dir = folder;
    // This folder is not created here, so the path leads through a directory that does not exist.
    if (c.inMissingFolder) dir += "\\missing";
    std::string path = dir + "\\write-" + std::to_string(index++) + ".ini";
    bool wineAnswer = wine && c.wineDiffers;
    report("write", c.name, wineAnswer, RunWrite(c, wineAnswer ? c.wineAfter : c.after, path));
    DeleteFileA(path.c_str());
  }
  index = 0;
  for (const auto& c : lw::test::profile::kSectionReadCases) {
    std::string path = folder + "\\section-read-" + std::to_string(index++) + ".ini";
    report("section read", c.name, false, RunSectionRead(c, path));
    DeleteFileA(path.c_str());
  }
  index = 0;
  for (const auto& c : lw::test::profile::kSectionWriteCases) {
    std::string path = folder + "\\section-write-" + std::to_string(index++) + ".ini";
    bool wineAnswer = wine && c.wineDiffers;
    report("section write", c.name, wineAnswer,
           RunSectionWrite(c, wineAnswer ? c.wineAfter : c.after, path));
    DeleteFileA(path.c_str());
  }
  {
    std::string path = folder + "\\utf16.ini";
    std::string problems;
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
      // The content is written by its stated size, because UTF-16 text holds NUL bytes at which
      // WriteFileBytes would stop.
      std::fwrite(lw::test::profile::kUtf16File.data(), 1, lw::test::profile::kUtf16File.size(),
                  file);
      std::fclose(file);
    }
    // The default of 7 differs from the expected 16, so a key that could not be read shows up.
    if (GetPrivateProfileIntA("S", "k", 7, path.c_str()) != 0x10) problems += "k not read; ";
    char text[16] = {};
    GetPrivateProfileStringA("S", "t", "", text, sizeof text, path.c_str());
    // The ANSI function converts the stored UTF-16 to the system code page, where the second
    // character is expected as the single byte 0xE9.
    if (std::string(text) != "h\xE9") problems += "t read as " + Printable(text) + "; ";
    WritePrivateProfileStringA("S", "k", "0x20", path.c_str());
    std::string after;
    ReadFileBytes(path, &after);
    // Comparing the whole file shows whether a write through the ANSI function kept the encoding
    // and the other content.
    if (after != lw::test::profile::kUtf16FileAfterWrite)
      problems += "file " + Printable(after) + "; ";
    report("utf-16", "read as text, written back as UTF-16", false, problems);
    DeleteFileA(path.c_str());
  }
  // Only an empty folder can be removed, which is why each case deletes its own file first.
  RemoveDirectoryA(folder.c_str());

  std::printf("profile: %d passed, %d failed\n", passed, failed);
  // 1 means that a case failed; 2, returned earlier, means that the cases could not be run.
  return failed == 0 ? 0 : 1;
}

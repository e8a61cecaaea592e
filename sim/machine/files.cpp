/*
 * Wraps std::filesystem and stdio so that paths with either slash work on both platforms.
 * Functions that touch the disk pass their path through NativePath first. The plain helpers drop
 * the system's error text, while the Checked ones hand it to the caller. WriteFile makes the
 * parent folders and then relies on WriteFileChecked for the writing itself.
 */
#include "machine/files.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace sim {
namespace fs = std::filesystem;

namespace {
std::string Reason(int error) {
  return error != 0 ? std::strerror(error) : "the system gave no reason";
}
}  // namespace

char PathSeparator() {
#ifdef _WIN32
  return '\\';
#else
  return '/';
#endif
}

std::string NativePath(const std::string& path) {
  std::string result = path;
  for (char& c : result)
    if (c == '/' || c == '\\') c = PathSeparator();
  return result;
}

std::string JoinPath(const std::string& a, const std::string& b) {
  // An empty first part adds no separator, so a relative name stays relative instead of becoming
  // rooted.
  if (a.empty()) return NativePath(b);
  std::string result = a;
  if (result.back() != '/' && result.back() != '\\') result += PathSeparator();
  return NativePath(result + b);
}

void MakeFolders(const std::string& path) {
  // Failure is dropped here, so a caller learns of it only when a later use of the folder fails.
  std::error_code ec;
  fs::create_directories(fs::path(NativePath(path)), ec);
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::path(NativePath(path)), ec);
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(fs::path(NativePath(path)), ec);
}

// An empty file gives an empty string; nullopt means that the file could not be opened.
std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(fs::path(NativePath(path)), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<std::string> ReadFileChecked(const std::string& path, std::string* error) {
  fs::path p(NativePath(path));
  std::error_code ec;
  // A folder opens like a file on some systems and reads as nothing.
  if (fs::is_directory(p, ec)) {
    *error = "it is a folder, not a file";
    return std::nullopt;
  }
  // Cleared so that a failure which sets no errno gets Reason's fallback text, not a leftover
  // error from an earlier call.
  errno = 0;
#ifdef _WIN32
  std::FILE* file = _wfopen(p.c_str(), L"rb");
#else
  std::FILE* file = std::fopen(p.c_str(), "rb");
#endif
  if (!file) {
    *error = Reason(errno);
    return std::nullopt;
  }
  std::string text;
  char buffer[1 << 16];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  bool failed = std::ferror(file) != 0;
  // Saved before fclose, which may change errno.
  int reason = errno;
  std::fclose(file);
  if (failed) {
    *error = Reason(reason);
    return std::nullopt;
  }
  return text;
}

bool WriteFile(const std::string& path, const std::string& content) {
  fs::path p(NativePath(path));
  std::error_code ec;
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  std::string error;
  return WriteFileChecked(path, content, &error);
}

bool WriteFileChecked(const std::string& path, const std::string& content, std::string* error) {
  errno = 0;
#ifdef _WIN32
  std::FILE* file = _wfopen(fs::path(NativePath(path)).c_str(), L"wb");
#else
  std::FILE* file = std::fopen(NativePath(path).c_str(), "wb");
#endif
  if (!file) {
    *error = Reason(errno);
    return false;
  }
  // A full disk often shows only when the buffer goes out, at the flush or
  // the close, so each step is checked and the first failure's reason kept.
  bool failed = false;
  int reason = 0;
  auto step = [&](bool ok) {
    if (!ok && !failed) failed = true, reason = errno;
  };
  step(std::fwrite(content.data(), 1, content.size(), file) == content.size());
  step(std::fflush(file) == 0);
  // Runs even after a failed write or flush, so that the file is closed either way; step keeps the
  // earlier reason.
  step(std::fclose(file) == 0);
  if (failed) {
    *error = Reason(reason);
    return false;
  }
  return true;
}

void RemoveFile(const std::string& path) {
  std::error_code ec;
  // A file that is missing or cannot be removed goes unreported.
  fs::remove(fs::path(NativePath(path)), ec);
}

void RemoveTree(const std::string& path) {
  std::error_code ec;
  fs::remove_all(fs::path(NativePath(path)), ec);
}

std::string MakeTempFolder() {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  // create_directory answers false for a name already taken, so the next attempt number is tried;
  // when none succeeds, the loop gives up after attempt 1001 with an empty string.
  for (unsigned attempt = 0;; ++attempt) {
    fs::path candidate =
        base / ("lanternwick-sim-" +
                std::to_string(static_cast<unsigned long>(
                    fs::file_time_type::clock::now().time_since_epoch().count() % 1000000007)) +
                "-" + std::to_string(attempt));
    if (fs::create_directory(candidate, ec)) return candidate.string();
    if (attempt > 1000) return {};
  }
}

std::string AbsolutePath(const std::string& path) {
  // A relative path is resolved against the current folder, so the result depends on earlier
  // ChangeFolder calls; lexically_normal folds . and .. by text alone, without following links.
  std::error_code ec;
  return fs::absolute(fs::path(NativePath(path)), ec).lexically_normal().string();
}

bool ChangeFolder(const std::string& path) {
  std::error_code ec;
  fs::current_path(fs::path(NativePath(path)), ec);
  return !ec;
}

// "a\r\n\nb" gives "a", "" and "b", while "a\n" gives just "a", because the loop ends once start
// reaches the end of the text.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    std::size_t stop = end;
    if (stop > start && text[stop - 1] == '\r') --stop;
    lines.push_back(text.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace sim

#pragma once
// What the fuzz targets that must put files on disk share: corpus paths that
// stay right when the target moves to its own folder, and one private scratch
// folder per run that is gone when the run ends.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace lw_fuzz {

namespace detail {
inline std::string& ScratchPath() {
  static std::string path;
  return path;
}
inline void RemoveScratch() {
  std::error_code ignored;
  if (!ScratchPath().empty()) std::filesystem::remove_all(ScratchPath(), ignored);
}
}  // namespace detail

// libFuzzer takes its corpus folders, and writes crash files, relative to the
// folder it started in. Called from LLVMFuzzerInitialize: every argument that
// is not a flag becomes absolute, and the artifacts go to the starting folder
// unless a prefix is given, so the target may change folder afterwards.
inline void MakePathsAbsolute(int* argc, char*** argv) {
  static std::vector<std::string> texts;
  static std::vector<char*> pointers;
  bool hasPrefix = false;
  for (int i = 0; i < *argc; ++i) {
    std::string arg = (*argv)[i];
    if (i > 0 && !arg.empty() && arg[0] != '-') {
      std::error_code ignored;
      std::filesystem::path absolute = std::filesystem::absolute(arg, ignored);
      if (!absolute.empty()) arg = absolute.string();
    }
    if (arg.rfind("-artifact_prefix=", 0) == 0) hasPrefix = true;
    texts.push_back(arg);
  }
  if (!hasPrefix) {
    std::error_code ignored;
    std::string here = std::filesystem::current_path(ignored).string();
    if (!here.empty()) texts.push_back("-artifact_prefix=" + here + "/");
  }
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(texts.size());
  *argv = pointers.data();
}

// "<temp>/lw-fuzz-<name>-<pid>", made on first use and removed at exit.
// Folders of earlier runs that ended without cleaning up (a crash ends the
// process at once) are removed first, once their process is gone.
inline const std::string& ScratchFolder(const char* name) {
  std::string& path = detail::ScratchPath();
  if (!path.empty()) return path;
  std::error_code error;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  if (error) return path;
  const std::string prefix = std::string("lw-fuzz-") + name + "-";
  for (const auto& entry : std::filesystem::directory_iterator(temp, error)) {
    const std::string leaf = entry.path().filename().string();
    if (leaf.rfind(prefix, 0) != 0) continue;
    const long pid = std::strtol(leaf.c_str() + prefix.size(), nullptr, 10);
    if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      std::error_code ignored;
      std::filesystem::remove_all(entry.path(), ignored);
    }
  }
  const std::filesystem::path mine = temp / (prefix + std::to_string(static_cast<long>(getpid())));
  std::filesystem::create_directories(mine, error);
  if (error) return path;
  path = mine.string();
  std::atexit(&detail::RemoveScratch);
  return path;
}

}  // namespace lw_fuzz

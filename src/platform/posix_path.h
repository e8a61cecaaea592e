#pragma once
// Windows paths on POSIX: `\` separators are opened as `/`.
#include <string>

namespace lw::platform {

inline std::string PosixPath(const char* path) {
  std::string result = path ? path : "";
  for (char& c : result)
    if (c == '\\') c = '/';
  return result;
}

}  // namespace lw::platform

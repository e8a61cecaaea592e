#pragma once
// A whole file's bytes, for the test programs that compare what a profile
// write left on disk or what another process printed.
#include <cstdio>
#include <string>

namespace lw::test {

// False when the file can't be opened; bytes then holds nothing.
inline bool ReadFileBytes(const std::string& path, std::string* bytes) {
  bytes->clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  char chunk[65536];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes->append(chunk, got);
  std::fclose(file);
  return true;
}

}  // namespace lw::test

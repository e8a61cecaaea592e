#include "scenario/shipped_files.h"

#include <algorithm>
#include <cstddef>

namespace sim {
namespace {

struct ShippedEntry {
  const char* path;
  const unsigned char* bytes;
  std::size_t size;
};

// Generated from dist/ at configure time: kShipped0... and kShippedFiles.
#include "shipped_files.inc"

}  // namespace

const std::string* ShippedDataFile(const std::string& path) {
  // Each file's bytes as a string once, on first use.
  static const std::vector<std::string> kBytes = [] {
    std::vector<std::string> all;
    for (const ShippedEntry& entry : kShippedFiles)
      all.emplace_back(reinterpret_cast<const char*>(entry.bytes), entry.size);
    return all;
  }();
  std::string wanted = path;
  std::replace(wanted.begin(), wanted.end(), '\\', '/');
  for (std::size_t i = 0; i < std::size(kShippedFiles); ++i)
    if (wanted == kShippedFiles[i].path) return &kBytes[i];
  return nullptr;
}

std::vector<std::string> ShippedDataPaths() {
  std::vector<std::string> paths;
  for (const ShippedEntry& entry : kShippedFiles) paths.emplace_back(entry.path);
  return paths;
}

}  // namespace sim

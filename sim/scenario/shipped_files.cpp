#include "scenario/shipped_files.h"

#include <algorithm>
#include <utility>

namespace sim {
namespace {

constexpr unsigned char kTranslation[] = {
#include "shipped_translation.inc"
};
constexpr unsigned char kMcmConfig[] = {
#include "shipped_mcm_config.inc"
};
constexpr unsigned char kMcmSettings[] = {
#include "shipped_mcm_settings.inc"
};
constexpr unsigned char kMcmKeybinds[] = {
#include "shipped_mcm_keybinds.inc"
};

template <std::size_t N>
std::string Bytes(const unsigned char (&data)[N]) {
  return std::string(reinterpret_cast<const char*>(data), N);
}

const std::vector<std::pair<std::string, std::string>>& Files() {
  static const std::vector<std::pair<std::string, std::string>> kFiles = {
      {"Interface/Translations/Lanternwick_en.txt", Bytes(kTranslation)},
      {"MCM/Config/Lanternwick/config.json", Bytes(kMcmConfig)},
      {"MCM/Config/Lanternwick/settings.ini", Bytes(kMcmSettings)},
      {"MCM/Config/Lanternwick/keybinds.json", Bytes(kMcmKeybinds)},
  };
  return kFiles;
}

}  // namespace

const std::string* ShippedDataFile(const std::string& path) {
  std::string wanted = path;
  std::replace(wanted.begin(), wanted.end(), '\\', '/');
  for (const auto& [name, bytes] : Files())
    if (name == wanted) return &bytes;
  return nullptr;
}

std::vector<std::string> ShippedDataPaths() {
  std::vector<std::string> paths;
  for (const auto& file : Files()) paths.push_back(file.first);
  return paths;
}

}  // namespace sim

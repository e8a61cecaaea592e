#pragma once
// The data files the release archive ships, as this simulator was built, by
// their path inside the game's Data folder ("MCM/Config/Lanternwick/keybinds.json").
#include <string>
#include <vector>

namespace sim {

// The file's bytes, or null when the release ships no file there. A path may
// use "\" or "/".
const std::string* ShippedDataFile(const std::string& path);

// Every shipped path, sorted.
std::vector<std::string> ShippedDataPaths();

}  // namespace sim

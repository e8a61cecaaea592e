#pragma once
// The plugin's address cache file as the simulator reads and edits it: INI
// text, one section per game runtime version, one key=value line per entry.
#include <string>
#include <vector>

namespace sim {

inline constexpr const char* kCacheFilePath = "Data/F4SE/Plugins/Lanternwick.mem";

struct CacheLine {
  std::string key;
  std::string value;
};

struct CacheSection {
  std::string name;
  std::vector<CacheLine> lines;  // in file order
};

// Sections in file order; blank lines, comments and lines outside a section
// are left out. Names, keys and values are trimmed of blanks.
std::vector<CacheSection> ParseCacheFile(const std::string& text);

// Sets the key's value in the section (names matched without regard to
// case), adding the line, or the section, when missing. Every other line
// stays as it was.
std::string SetCacheLine(const std::string& text, const std::string& section,
                         const std::string& key, const std::string& value);

// Adds a line for the key just before the section's first line of that key
// (a wrong line the profile reader meets first), or as SetCacheLine adds one.
std::string InsertCacheLineBefore(const std::string& text, const std::string& section,
                                  const std::string& key, const std::string& value);

// Removes the key's line; false when the section has no such key.
bool RemoveCacheLine(std::string* text, const std::string& section, const std::string& key);

}  // namespace sim

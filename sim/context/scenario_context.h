#pragma once
// The running game as every part of the simulator may know it: the plugin's
// path, the game folder, the image, the defaults of each start and the files
// held open for it. Scenario events get it; the parts below them read it.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "f4se/loader.h"
#include "image/game_image.h"
#include "machine/file_blocker.h"
#include "machine/host.h"

namespace sim {

struct ScenarioContext {
  std::string pluginPath;
  std::string gameDir;
  std::string scenarioFolder;  // where the scenario file lies; empty for the demo
  GameImage image;
  StartConfig startDefaults;
  HostConfig hostDefaults;
  std::map<std::string, std::unique_ptr<FileBlocker>> blockedLogs;  // by log file name
  std::string logFolder;
  int starts = 0;
  // What the latest start saw before its plugin loaded, for
  // show-address-sources: the cache file, the runtime's section, and whether
  // the game's code stayed readable.
  std::optional<std::string> cacheBeforeStart;
  std::string runtimeSection;
  bool codeReadableAtLoad = true;
};

}  // namespace sim

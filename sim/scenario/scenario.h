#pragma once
// A scenario: the world to simulate and a list of events, run in order.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "f4se/loader.h"
#include "image/game_image.h"
#include "machine/host.h"
#include "transcript/transcript.h"

namespace sim {

// A file held open for writing by "another process", or a folder in its place.
class FileBlocker {
 public:
  virtual ~FileBlocker() = default;
};
std::unique_ptr<FileBlocker> HoldOpenForWriting(const std::string& path);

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
};

using EventHandler = void (*)(ScenarioContext& context, const Json& event);
// The handler for an event's "do", or null.
EventHandler FindEventHandler(const std::string& name);

// Runs every event; the transcript collects what happened.
bool RunScenario(ScenarioContext& context, const Json& scenario, std::string* error);

// The game process ends: the plugin goes away with its state, and the space
// taken below the image is given back.
void EndGameProcess();

// Numbers may be written as JSON numbers or as "0x…" texts.
std::uint64_t ReadNumber(const Json& value);

}  // namespace sim

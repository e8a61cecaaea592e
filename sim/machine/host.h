#pragma once
// What the simulated machine answers the plugin: where the game runs, the
// user's documents folder, the performance counter, the message box.
#include <cstdint>
#include <string>

namespace sim {

enum class DocumentsMode {
  kNormal,    // the documents folder as the platform gives it
  kFail,      // SHGetFolderPathA answers E_FAIL
  kExact259,  // a folder whose full log path is exactly 259 characters
  kTooLong,   // a folder whose full log path does not fit in 260 bytes
};

struct HostConfig {
  DocumentsMode documents = DocumentsMode::kNormal;
  std::int64_t counterFrequency = 10000000;
  std::int64_t counterStep = 12345;  // ticks between two readings
};

struct HostState {
  std::string gameDir;  // the game's working folder (absolute, platform form)
  HostConfig config;
  std::int64_t counter = 0;
  std::uintptr_t imageBase = 0;
};

HostState& Host();

// The documents folder the plugin is given this start, or empty for kFail.
std::string DocumentsFolderFor(const HostConfig& config);
// The platform's own documents folder (the game folder on Linux).
std::string PlatformDocumentsFolder();

// Services that both targets route to the simulator.
std::int64_t HostPerformanceCounter();
std::int64_t HostPerformanceFrequency();
int HostMessageBox(const char* text, const char* caption, std::uint32_t type);
std::int32_t HostDocumentsFolder(char* out, std::size_t size);

}  // namespace sim

/*
 * Answers the plugin's calls for time and the documents folder from one shared HostState. The
 * counter advances by the configured step at each reading, so no real clock enters the results.
 * Message boxes are recorded in the transcript and answered at once.
 */
#include "machine/host.h"

#include <cstring>

#include "machine/capture.h"
#include "machine/files.h"
#include "transcript/transcript.h"

namespace sim {

HostState& Host() {
  static HostState state;
  return state;
}

namespace {
constexpr const char* kLogTail = "\\My Games\\Fallout4\\F4SE\\Lanternwick.log";
constexpr std::int32_t kEFail = static_cast<std::int32_t>(0x80004005u);

// A folder inside the documents folder whose name pads the log path to length.
std::string PaddedFolder(std::size_t total) {
  std::string base = PlatformDocumentsFolder();
  // For a base of 20 characters, fixed is 20 + 1 + 39 = 60, so a total of 259 takes 199 letters
  // and the full log path comes to 259.
  std::size_t fixed = base.size() + 1 + std::strlen(kLogTail);
  std::string folder = base + PathSeparator() + std::string(total > fixed ? total - fixed : 1, 'd');
  MakeFolders(folder);
  return folder;
}
}  // namespace

std::string DocumentsFolderFor(const HostConfig& config) {
  switch (config.documents) {
    case DocumentsMode::kNormal:
      return PlatformDocumentsFolder();
    case DocumentsMode::kFail:
      return {};
    case DocumentsMode::kExact259:
      return PaddedFolder(259);
    case DocumentsMode::kTooLong:
      return PaddedFolder(259 + 20);
  }
  return {};
}

std::int64_t HostPerformanceCounter() {
  HostState& host = Host();
  std::int64_t now = host.counter;
  host.counter += host.config.counterStep;
  return now;
}

std::int64_t HostPerformanceFrequency() { return Host().config.counterFrequency; }

int HostMessageBox(const char* text, const char* caption, std::uint32_t type) {
  // Drained first, so that lines written before the box stand before it in the transcript.
  DrainOutput();
  CurrentTranscript().Add(
      Json{{"messagebox",
            {{"text", text ? text : ""}, {"caption", caption ? caption : ""}, {"type", type}}}});
  return 1;  // IDOK: the user closed it
}

std::int32_t HostDocumentsFolder(char* out, std::size_t size) {
  std::string folder = DocumentsFolderFor(Host().config);
  // The terminator needs a byte too: 259 characters fit a size of 260, but 260 do not.
  if (folder.empty() || folder.size() >= size) return kEFail;
  std::memcpy(out, folder.c_str(), folder.size() + 1);
  return 0;
}

}  // namespace sim

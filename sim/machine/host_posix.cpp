// The services the plugin's POSIX platform layer asks the host process for.
// (PlatformDocumentsFolder below also keeps this file linked in from the
// static library: the symbols are only ever looked up by name.)
#include <cstddef>
#include <cstdint>

#include "machine/host.h"

extern "C" {

__attribute__((visibility("default"))) std::uintptr_t LanternwickHost_ImageBase() {
  return sim::Host().imageBase;
}

__attribute__((visibility("default"))) std::int32_t LanternwickHost_DocumentsFolder(
    std::int32_t, char* out, std::size_t size) {
  return sim::HostDocumentsFolder(out, size);
}

__attribute__((visibility("default"))) std::int64_t LanternwickHost_PerformanceCounter() {
  return sim::HostPerformanceCounter();
}

__attribute__((visibility("default"))) std::int64_t LanternwickHost_PerformanceFrequency() {
  return sim::HostPerformanceFrequency();
}

__attribute__((visibility("default"))) int LanternwickHost_MessageBox(const char* text,
                                                                      const char* caption,
                                                                      std::uint32_t type) {
  return sim::HostMessageBox(text, caption, type);
}
}

namespace sim {
std::string PlatformDocumentsFolder() { return Host().gameDir; }
}  // namespace sim

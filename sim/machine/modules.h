#pragma once
// Which loaded module an address belongs to, by file name.
#include <cstdint>
#include <string>

namespace sim {

// The file name (no folder) of the module holding the address, or empty.
std::string ModuleNameAt(std::uintptr_t address);

// Takes every free byte of the range below the image that the plugin's
// trampoline may use, as if other modules had been loaded there; released
// at the next start.
void OccupyBelowImage(std::uintptr_t imageBase);
void ReleaseBelowImage();

}  // namespace sim

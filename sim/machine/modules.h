#pragma once
// Which loaded module an address belongs to, by file name.
#include <cstddef>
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

// Another plugin's stub: 16 bytes of executable memory 2 MiB below the
// image (one block, mapped on first use and kept for the process), slot
// index of it. 0 when the block can't be had.
std::uintptr_t StubBelowImage(std::uintptr_t imageBase, std::size_t index);

}  // namespace sim

#pragma once
// The game executable as the plugin sees it: a module base with PE headers
// whose e_lfanew and SizeOfCode bound the signature scan, code the simulator
// writes (planted signatures, thunks, real functions) and data (globals,
// virtual tables) within reach of 32-bit displacements.
#include <cstddef>
#include <cstdint>
#include <string>

namespace sim {

struct GameImage {
  std::uintptr_t base = 0;      // what GetModuleHandleA(nullptr) answers
  unsigned char* area = nullptr;  // writable, executable memory inside the image
  std::size_t areaSize = 0;
  std::uintptr_t scanEnd = 0;   // base + SizeOfCode: the last scanned start position

  std::uintptr_t AreaBegin() const { return reinterpret_cast<std::uintptr_t>(area); }
  std::uintptr_t AreaEnd() const { return AreaBegin() + areaSize; }
};

// Maps (Linux) or claims (Windows: the simulator's own executable) the image,
// once per process.
bool MapGameImage(GameImage* image, std::string* error);

// Reads SizeOfCode and SizeOfImage from the headers, the way the game's
// loader records them.
std::uint32_t SizeOfCode(std::uintptr_t base);
std::uint32_t SizeOfImage(std::uintptr_t base);

// Makes the whole area readable and writable again, or unreadable (to prove
// that nothing scans it).
bool SetAreaReadable(const GameImage& image, bool readable);

}  // namespace sim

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
  std::uintptr_t base = 0;        // what GetModuleHandleA(nullptr) answers
  unsigned char* area = nullptr;  // writable, executable memory inside the image
  std::size_t areaSize = 0;
  std::uintptr_t scanEnd = 0;  // base + SizeOfCode: the last scanned start position
  // The part of the area the simulator writes code into: it begins the area
  // and covers everything of it that the scan reads. The data (variables,
  // objects, virtual tables) lies outside it, page-aligned, beyond the scan.
  std::size_t codeSize = 0;
  unsigned char* data = nullptr;
  std::size_t dataSize = 0;

  std::uintptr_t AreaBegin() const { return reinterpret_cast<std::uintptr_t>(area); }
  std::uintptr_t AreaEnd() const { return AreaBegin() + areaSize; }
  std::uintptr_t CodeEnd() const { return AreaBegin() + codeSize; }
  std::uintptr_t DataBegin() const { return reinterpret_cast<std::uintptr_t>(data); }
};

// Maps (Linux) or claims (Windows: the simulator's own executable) the image,
// once per process.
bool MapGameImage(GameImage* image, std::string* error);

// Reads SizeOfCode and SizeOfImage from the headers, the way the game's
// loader records them.
std::uint32_t SizeOfCode(std::uintptr_t base);
std::uint32_t SizeOfImage(std::uintptr_t base);

// Makes the code part readable, writable and executable again, or unreadable
// (to prove that nothing scans it). While it is unreadable, a read of it ends
// the run with a message naming the address; the data part stays readable.
bool SetCodeReadable(const GameImage& image, bool readable);
// Makes the pages holding [begin, begin + size) of the code readable again
// while the rest stays unreadable.
bool SetCodePagesReadable(const GameImage& image, std::uintptr_t begin, std::size_t size);

}  // namespace sim

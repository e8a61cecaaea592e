/*
 * Fills a pagefile-backed section through a writable view and answers an address one word into a
 * second, read-only view of the same memory.
 */
#include <windows.h>

#include <cstring>

#include "mcm/read_only_table.h"

namespace sim {

void* const* ReadOnlyTable(void* const* words, std::size_t count) {
  // A read-only view of a section: VirtualProtect can never make it writable.
  const std::size_t bytes = count * sizeof(void*);
  HANDLE section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      static_cast<DWORD>(bytes), nullptr);
  if (!section) return nullptr;
  void* writable = MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, bytes);
  void* view = MapViewOfFile(section, FILE_MAP_READ, 0, 0, bytes);
  // The views keep the section alive, so its handle is not needed past here.
  CloseHandle(section);
  if (!writable || !view) return nullptr;
  std::memcpy(writable, words, bytes);
  UnmapViewOfFile(writable);
  return static_cast<void* const*>(view) + 1;
}

}  // namespace sim

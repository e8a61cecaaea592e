/*
 * Writes the words to a temporary file, maps that file through a second, read-only descriptor and
 * answers the address one word in.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "mcm/read_only_table.h"

namespace sim {

void* const* ReadOnlyTable(void* const* words, std::size_t count) {
  // A shared mapping of a file opened for reading: mprotect can never make
  // it writable.
  std::string path = (std::filesystem::temp_directory_path() / "lw-sim-table-XXXXXX").string();
  int fd = mkstemp(path.data());
  if (fd < 0) return nullptr;
  const std::size_t bytes = count * sizeof(void*);
  bool written = write(fd, words, bytes) == static_cast<ssize_t>(bytes);
  close(fd);
  int readOnly = written ? open(path.c_str(), O_RDONLY) : -1;
  // The name can go at once, written or not: the open descriptor, and later the mapping, keep the
  // file's contents alive.
  unlink(path.c_str());
  if (readOnly < 0) return nullptr;
  void* view = mmap(nullptr, bytes, PROT_READ, MAP_SHARED, readOnly, 0);
  close(readOnly);
  if (view == MAP_FAILED) return nullptr;
  return static_cast<void* const*>(view) + 1;
}

}  // namespace sim

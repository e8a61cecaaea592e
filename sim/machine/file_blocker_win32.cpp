/*
 * Opens or creates a file for writing and keeps the handle until the returned object is destroyed.
 */
#include <windows.h>

#include "machine/file_blocker.h"
#include "machine/files.h"

namespace sim {
namespace {
// Open for writing: a deny-write open by anyone else now fails.
class OpenFile : public FileBlocker {
 public:
  explicit OpenFile(HANDLE handle) : handle_(handle) {}
  ~OpenFile() override { CloseHandle(handle_); }

 private:
  HANDLE handle_;
};
}  // namespace

std::unique_ptr<FileBlocker> HoldOpenForWriting(const std::string& path) {
  MakeFolders(path.substr(0, path.find_last_of("\\/")));
  // Others may still open the file if they share writing too; without FILE_SHARE_DELETE, deleting
  // it fails while the handle lives.
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<OpenFile>(handle);
}

}  // namespace sim

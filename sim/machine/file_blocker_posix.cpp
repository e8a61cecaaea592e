/*
 * Opens or creates a file and holds an exclusive flock on it until the returned object is
 * destroyed, as closing the descriptor drops the lock.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "machine/file_blocker.h"
#include "machine/files.h"

namespace sim {
namespace {
// Held with the lock the plugin's deny-write open asks for.
class LockedFile : public FileBlocker {
 public:
  explicit LockedFile(int fd) : fd_(fd) {}
  ~LockedFile() override { close(fd_); }

 private:
  int fd_;
};
}  // namespace

std::unique_ptr<FileBlocker> HoldOpenForWriting(const std::string& path) {
  MakeFolders(path.substr(0, path.find_last_of('/')));
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  // With LOCK_NB a conflicting lock gives null at once instead of a wait.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<LockedFile>(fd);
}

}  // namespace sim

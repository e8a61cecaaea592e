#pragma once
// Files another process holds, as the plugin meets them.
#include <memory>
#include <string>

namespace sim {

// A file held open for writing by "another process", or a folder in its place.
class FileBlocker {
 public:
  virtual ~FileBlocker() = default;
};
std::unique_ptr<FileBlocker> HoldOpenForWriting(const std::string& path);

}  // namespace sim

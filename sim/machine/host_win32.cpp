/*
 * Asks the Windows shell for the user's documents folder, creating it when absent; a failing call
 * gives an empty string.
 */
#include <shlobj.h>
#include <windows.h>

#include "machine/host.h"

namespace sim {

std::string PlatformDocumentsFolder() {
  char path[MAX_PATH] = {};
  if (SHGetFolderPathA(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT,
                       path) < 0)
    return {};
  return path;
}

}  // namespace sim

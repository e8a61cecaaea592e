/*
 * Loads the plugin as a shared object, resolves its two entry points, and answers on unloading
 * whether the module really left the process. A failed Load leaves no handle or entry point
 * behind.
 */
#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "f4se/plugin_module.h"

namespace sim {

bool PluginModule::Load(const std::string& path, std::string* error) {
  Unload();
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    *error = dlerror();
    return false;
  }
  path_ = path;
  query = reinterpret_cast<QueryExport>(dlsym(handle_, "F4SEPlugin_Query"));
  load = reinterpret_cast<LoadExport>(dlsym(handle_, "F4SEPlugin_Load"));
  if (!query || !load) {
    *error = "the module lacks F4SEPlugin_Query or F4SEPlugin_Load";
    Unload();
    return false;
  }
  return true;
}

bool PluginModule::Unload() {
  if (!handle_) return true;
  dlclose(handle_);
  handle_ = nullptr;
  query = nullptr;
  load = nullptr;
  // RTLD_NOLOAD finds the module only if it is still resident, but a hit takes another reference,
  // which the dlclose below gives back.
  void* still = dlopen(path_.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (still) {
    dlclose(still);
    return false;
  }
  return true;
}

std::string DefaultPluginPath() {
  char exe[PATH_MAX] = {};
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  // readlink writes no terminator, so the length it returns bounds the string.
  std::string folder = n > 0 ? std::string(exe, static_cast<std::size_t>(n)) : std::string("./x");
  folder = folder.substr(0, folder.find_last_of('/'));
  return folder + "/Lanternwick.so";
}

}  // namespace sim

#pragma once
// The plugin module, loaded the way F4SE loads it and unloaded between game
// starts so that every start begins with fresh plugin state.
#include <string>

#include "f4se/f4se_records.h"

namespace sim {

class PluginModule {
 public:
  PluginModule() = default;
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;
  ~PluginModule() { Unload(); }

  bool Load(const std::string& path, std::string* error);
  // Unloads and answers whether the module really left the process.
  bool Unload();
  bool Loaded() const { return handle_ != nullptr; }

  QueryExport query = nullptr;
  LoadExport load = nullptr;

 private:
  void* handle_ = nullptr;
  std::string path_;
};

// The plugin file beside the simulator.
std::string DefaultPluginPath();

}  // namespace sim

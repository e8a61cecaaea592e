#pragma once
// The F4SE plugin loader: builds its records, loads the plugin module, calls
// the query and (only when it answered true) the load, and keeps what the
// plugin registers.
#include <cstdint>
#include <string>
#include <vector>

#include "f4se/f4se_records.h"
#include "f4se/plugin_module.h"

namespace sim {

struct StartConfig {
  std::uint32_t runtimeVersion = 0x010A0A30;  // 1.10.163, in F4SE's encoding
  bool editor = false;
  bool scaleformInterface = true;
  bool messagingInterface = true;
  bool listenerAccepted = true;  // what RegisterListener answers
};

struct Registrations {
  std::vector<std::pair<std::string, ScaleformCallback>> scaleform;
  std::vector<std::pair<std::string, MessageListener>> listeners;  // sender, callback
};

class Loader {
 public:
  // Unloads the previous module, loads a fresh one and runs the query and load;
  // a module whose query or load answered false is unloaded again at once.
  // Answers false when the module could not be loaded at all.
  bool Start(const std::string& pluginPath, const StartConfig& config, std::string* error);
  void Stop();

  const StartConfig& Config() const { return config_; }
  Registrations& Registered() { return registered_; }
  bool QueryAnswered() const { return queryAnswer_; }
  bool LoadAnswered() const { return loadAnswer_; }
  // Whether the last start unloaded the module because its query or load
  // answered false, as F4SE does.
  bool UnloadedRefused() const { return unloadedRefused_; }

 private:
  PluginModule module_;
  StartConfig config_;
  Registrations registered_;
  bool queryAnswer_ = false;
  bool loadAnswer_ = false;
  bool unloadedRefused_ = false;
};

Loader& TheLoader();

// F4SE sends a message to every listener registered for the sender (or for
// every sender), recording {"message": type} before each delivery.
void DeliverMessage(const std::string& sender, std::uint32_t type, std::uint32_t dataLen,
                    void* data);

}  // namespace sim

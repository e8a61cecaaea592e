/*
 * Plays the F4SE side of a plugin's life. Start unloads any earlier module, loads the new one and
 * calls its query and then its load; during these the plugin calls back into the functions here,
 * which read the configuration and store registrations through TheLoader(). Output is drained
 * before each transcript entry, so that what the plugin logged earlier stands ahead of it.
 */
#include "f4se/loader.h"

#include "machine/capture.h"
#include "transcript/transcript.h"

namespace sim {
namespace {

constexpr std::uint32_t kPluginHandle = 7;
constexpr std::uint32_t kInterfaceMessaging = 1;
constexpr std::uint32_t kInterfaceScaleform = 2;

bool SIM_GAMECALL RegisterScaleform(const char* name, ScaleformCallback callback) {
  DrainOutput();
  TheLoader().Registered().scaleform.emplace_back(name ? name : "", callback);
  CurrentTranscript().Add(Json{{"registered", "scaleform"}, {"name", name ? name : ""}});
  return true;
}

bool SIM_GAMECALL RegisterListener(std::uint32_t handle, const char* sender,
                                   MessageListener listener) {
  DrainOutput();
  Json record{{"registered", "listener"}, {"handle", handle}, {"sender", sender ? sender : ""}};
  // A refusal is recorded but not stored, so DeliverMessage will not call this listener.
  if (!TheLoader().Config().listenerAccepted) {
    record["refused"] = true;
    CurrentTranscript().Add(record);
    return false;
  }
  TheLoader().Registered().listeners.emplace_back(sender ? sender : "", listener);
  CurrentTranscript().Add(record);
  return true;
}

// These have static storage, so the addresses given to the plugin stay valid after QueryInterface
// returns.
ScaleformInterfaceRecord g_scaleform{1, &RegisterScaleform};
MessagingInterfaceRecord g_messaging{1, &RegisterListener};

void* SIM_GAMECALL QueryInterface(std::uint32_t id) {
  const StartConfig& config = TheLoader().Config();
  // Stays null both for an unknown id and for an interface that the configuration switches off.
  void* answer = nullptr;
  if (id == kInterfaceScaleform && config.scaleformInterface) answer = &g_scaleform;
  if (id == kInterfaceMessaging && config.messagingInterface) answer = &g_messaging;
  DrainOutput();
  CurrentTranscript().Add(
      Json{{"f4se", "QueryInterface"}, {"id", id}, {"answer", answer != nullptr}});
  return answer;
}

std::uint32_t SIM_GAMECALL GetPluginHandle() { return kPluginHandle; }

}  // namespace

Loader& TheLoader() {
  static Loader loader;
  return loader;
}

bool Loader::Start(const std::string& pluginPath, const StartConfig& config, std::string* error) {
  Stop();
  // Must be set before the query runs, since the callbacks answer from it.
  config_ = config;
  // Stop returns early when no module is loaded, so the registrations are cleared here as well.
  registered_ = {};
  queryAnswer_ = loadAnswer_ = unloadedRefused_ = false;
  if (!module_.Load(pluginPath, error)) return false;

  // The braces zero the reserved members too.
  LoaderInterface f4se{};
  f4se.f4seVersion = 0x00070060;
  f4se.runtimeVersion = config.runtimeVersion;
  f4se.editorVersion = 0;
  f4se.isEditor = config.editor ? 1 : 0;
  f4se.queryInterface = &QueryInterface;
  f4se.getPluginHandle = &GetPluginHandle;

  // Zeroed first, so a name the plugin leaves unset is null and is recorded as an empty text.
  PluginInfoRecord info{};
  queryAnswer_ = module_.query(&f4se, &info);
  DrainOutput();
  // info.name may point into the module, so it is recorded before Stop can unload that.
  CurrentTranscript().Add(Json{{"export", "F4SEPlugin_Query"},
                               {"answer", queryAnswer_},
                               {"info",
                                {{"infoVersion", info.infoVersion},
                                 {"name", info.name ? info.name : ""},
                                 {"version", info.version}}}});
  if (queryAnswer_) {
    loadAnswer_ = module_.load(&f4se);
    DrainOutput();
    CurrentTranscript().Add(Json{{"export", "F4SEPlugin_Load"}, {"answer", loadAnswer_}});
  }
  if (!queryAnswer_ || !loadAnswer_) {
    // F4SE frees a plugin that declined: whatever it left in the game now
    // points at nothing.
    Stop();
    unloadedRefused_ = true;
    CurrentTranscript().Add(Json{{"f4se", "unloaded"}});
  }
  // True even for a plugin that declined; UnloadedRefused tells the two apart.
  return true;
}

void Loader::Stop() {
  if (!module_.Loaded()) return;
  bool gone = module_.Unload();
  DrainOutput();
  if (!gone) CurrentTranscript().Fail("the plugin module stayed loaded after it was unloaded");
  // The stored callbacks are plugin code, and calling one after the unload would jump into memory
  // that is gone.
  registered_ = {};
}

}  // namespace sim

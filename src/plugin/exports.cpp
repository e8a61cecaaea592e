// The two exports F4SE calls. Nothing thrown inside may reach the loader.
#include "game/abi.h"
#include "game/f4se.h"
#include "log/log.h"
#include "plugin/startup.h"

#if defined(_WIN32)
#define LW_EXPORT extern "C" __declspec(dllexport)
#else
#define LW_EXPORT extern "C" __attribute__((visibility("default")))
#endif

LW_EXPORT bool LW_GAMECALL F4SEPlugin_Query(const lw::game::F4SEInterface* f4se,
                                            lw::game::PluginInfo* info) noexcept {
  try {
    // Query has no try block of its own, so a failed allocation there ends in the catch below;
    // leaving a noexcept function would call std::terminate.
    return lw::plugin::Query(f4se, info);
  } catch (...) {
    lw::LogMessage("F4SEPlugin_Query: unexpected failure");
    return false;
  }
}

LW_EXPORT bool LW_GAMECALL F4SEPlugin_Load(const lw::game::F4SEInterface*) noexcept {
  try {
    // Load handles what resolving and patching throw; this catch covers its handlers and the
    // registrations after them.
    return lw::plugin::Load();
  } catch (...) {
    lw::LogMessage("F4SEPlugin_Load: unexpected failure");
    return false;
  }
}

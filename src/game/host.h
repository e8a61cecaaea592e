#pragma once
// What the plugin learns from F4SE at query time. Written only by the query,
// read afterwards (the address cache is keyed by the runtime version).
#include <cstdint>

#include "game/f4se.h"

namespace lw::game {

struct HostState {
  std::uint32_t pluginHandle = 0;
  std::uint32_t runtimeVersion = 0;
  const char* pluginName = nullptr;  // null until the query has run
  F4SEScaleformInterface* scaleform = nullptr;
  F4SEMessagingInterface* messaging = nullptr;
};

HostState& Host();

}  // namespace lw::game

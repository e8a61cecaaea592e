/*
 * Keeps the one HostState that all callers of Host() share.
 */
#include "game/host.h"

namespace lw::game {

HostState& Host() {
  static HostState state;
  return state;
}

}  // namespace lw::game

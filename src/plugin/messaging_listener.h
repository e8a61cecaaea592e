#pragma once
// F4SE's messages to the plugin (registered for the sender "F4SE").
#include "game/abi.h"
#include "game/f4se.h"

namespace lw::translation {

// On the game-data-ready message (which F4SE sends twice) loads the plugin's
// translations into the game's translator.
void LW_GAMECALL MessagingListener(game::F4SEMessage* message) noexcept;

}  // namespace lw::translation

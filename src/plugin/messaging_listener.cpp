/*
 * On the game-data-ready message, follows the Scaleform manager to its state holder, asks that for
 * the translator and loads the plugin's translation file into it. A null at any of these steps
 * ends the handling quietly.
 */
#include "plugin/messaging_listener.h"

#include "address/entry_points.h"
#include "game/field.h"
#include "game/vcall.h"
#include "log/log.h"
#include "plugin/identity.h"
#include "translation/translation_file.h"

namespace lw::translation {
namespace {

using StateHolder = game::Field<void*, 0x10>;  // of the Scaleform manager
constexpr std::size_t kGetStateEntry = 3;
constexpr std::uint32_t kTranslatorState = 1;

void* Translator() noexcept {
  void* manager = ep::g_scaleformManager.Get();
  if (!manager) return nullptr;
  void* holder = StateHolder::Read(manager);
  if (!holder) return nullptr;
  return game::VCall<void*>(holder, kGetStateEntry, kTranslatorState);
}

}  // namespace

void LW_GAMECALL MessagingListener(game::F4SEMessage* message) noexcept {
  if (!message || message->type != game::kMessageGameDataReady) return;
  void* translator = Translator();
  if (!translator) return;
  // Nothing here remembers an earlier message, so a second one loads the file again.
  LoadTranslationFile(translator, plugin::kPluginName);
  LogMessage(">> loading translation file...");
}

}  // namespace lw::translation

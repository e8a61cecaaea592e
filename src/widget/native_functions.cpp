/*
 * Bodies of the native functions the movie calls; an answer goes into the result value of the
 * call's arguments, and settings work is left to the settings functions.
 */
#include "widget/native_functions.h"

#include "address/entry_points.h"
#include "widget/settings_object.h"

namespace lw::widget {

void LW_GAMECALL Lanternwick_OnModSettingChange::Call(GFxFunctionHandler*, Args*) noexcept {
  settings::PushModSettings();
}

void LW_GAMECALL Lanternwick_IsInPowerArmorMode::Call(GFxFunctionHandler*, Args* args) noexcept {
  if (!args || !args->result) return;
  void* player = ep::g_player.Get();
  // Without a player the answer is false and the game is not asked.
  bool inPowerArmor = player && ep::PlayerCharacter::IsInPowerArmorMode(player);
  SetBool(*args->result, inPowerArmor);
}

void LW_GAMECALL Lanternwick_GetModSettings::Call(GFxFunctionHandler*, Args* args) noexcept {
  if (!args || !args->result) return;
  settings::AnswerModSettings(MovieRootOf(args->movie), *args->result);
}

}  // namespace lw::widget

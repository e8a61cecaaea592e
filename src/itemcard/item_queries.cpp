/*
 * Answers the yes-or-no questions the row builders ask before showing something: whether a keyword
 * list has a keyword, and whether an effect passes its flags and conditions.
 */
#include "address/entry_points.h"
#include "game/vcall.h"
#include "itemcard/card_records.h"
#include "itemcard/kind_rows.h"

namespace lw::itemcard {

bool HasKeyword(void* keywordList, void* keyword) {
  return game::VCall<bool>(keywordList, kHasKeywordSlot, keyword, static_cast<void*>(nullptr));
}

bool PassesEffectFilter(void* effect, void* player) {
  // The conditions are the player's: with no player they can't be asked.
  if (player == nullptr) return false;
  void* setting = effect::Setting::Read(effect);
  if (setting == nullptr) return false;
  if ((effect_setting::Flags::Read(setting) & effect_setting::kHiddenFlag) != 0) return false;
  // The effect's own conditions come first; the setting's are evaluated only when those hold.
  if (!ep::EvaluationConditions(effect::Conditions::Ptr(effect), player, player)) return false;
  return ep::EvaluationConditions(effect_setting::Conditions::Ptr(setting), player, player);
}

}  // namespace lw::itemcard

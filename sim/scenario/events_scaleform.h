/*
 * Declares the handlers of the UI's scenario events, which share one signature, so that other
 * events can build on them as McmMenu does on OfferMovie.
 */
#pragma once
// Scenario events of the game's UI (see events_scaleform.cpp).
#include "scenario/scenario.h"

namespace sim {

void OfferMovie(ScenarioContext&, const Json&);
void OpenMenu(ScenarioContext&, const Json&);
void CloseMenu(ScenarioContext&, const Json&);
void CallNative(ScenarioContext&, const Json&);
void PowerArmor(ScenarioContext&, const Json&);
void PlayerEvent(ScenarioContext&, const Json&);
void UiEvent(ScenarioContext&, const Json&);
void EditSettings(ScenarioContext&, const Json&);
void ScaleformSelfCheck(ScenarioContext&, const Json&);

}  // namespace sim

/*
 * Turns the settings record into members of a GFx object, along two routes. AnswerModSettings
 * fills a result for the calling movie from the record as it stands, while PushModSettings first
 * rereads the file and then sends a new object to the HUD movie. Both go through
 * FillSettingsObject, so the widget gets the same member names and number types either way.
 */
#include "settings/settings_object.h"

#include <cstdint>

#include "settings/settings.h"
#include "widget/game_string.h"
#include "widget/menu_lookup.h"

namespace lw::settings {
namespace {

using widget::GFxValue;
using widget::ScopedValue;

void SetBoolMember(GFxValue& object, const char* name, bool b) {
  ScopedValue value;
  widget::SetBool(value.Get(), b);
  widget::SetMember(object, name, value.Get());
}

// Positions are signed in the file; the widget takes their 32 bits unsigned.
void SetPositionMember(GFxValue& object, const char* name, std::int32_t position) {
  // A position of -1 reaches the widget as 4294967295.
  ScopedValue value;
  widget::SetUInt(value.Get(), static_cast<std::uint32_t>(position));
  widget::SetMember(object, name, value.Get());
}

void SetNumberMember(GFxValue& object, const char* name, double number) {
  ScopedValue value;
  widget::SetNumber(value.Get(), number);
  widget::SetMember(object, name, value.Get());
}

// The widget's item cards have an opacity the file does not carry.
constexpr double kOpaque = 1.0;

}  // namespace

// Member names must match what the widget looks up; iQuickUseHotkey is not passed on. Each field
// is loaded separately, so a load running on another thread can leave old and new values side by
// side in one object.
void FillSettingsObject(GFxValue& object) noexcept {
  const SettingsRecord& s = Settings();
  SetBoolMember(object, "bShowCrosshair", s.bShowCrosshair);
  SetBoolMember(object, "bSpecialItemIconVisible", s.bSpecialItemIconVisible);
  SetBoolMember(object, "bCrosshairItemCardVisible", s.bCrosshairItemCardVisible);
  SetBoolMember(object, "bQuickContainerItemCardVisible", s.bQuickContainerItemCardVisible);
  SetBoolMember(object, "bBriefItemInfoWidgetVisible", s.bBriefItemInfoWidgetVisible);
  SetPositionMember(object, "iCrosshairItemCardCoordX", s.iCrosshairItemCardCoordX);
  SetPositionMember(object, "iCrosshairItemCardCoordY", s.iCrosshairItemCardCoordY);
  SetPositionMember(object, "iQuickContainerItemCardCoordX", s.iQuickContainerItemCardCoordX);
  SetPositionMember(object, "iBriefItemInfoWidgetCoordX", s.iBriefItemInfoWidgetCoordX);
  SetPositionMember(object, "iBriefItemInfoWidgetCoordY", s.iBriefItemInfoWidgetCoordY);
  SetNumberMember(object, "fCrosshairItemCardAlpha", kOpaque);
  // Widening keeps the float's rounding: 0.7f arrives as about 0.69999999, not as the double 0.7.
  SetNumberMember(object, "fCrosshairItemCardScale",
                  static_cast<double>(s.fCrosshairItemCardScale));
  SetNumberMember(object, "fQuickContainerItemCardAlpha", kOpaque);
  SetNumberMember(object, "fQuickContainerItemCardScale",
                  static_cast<double>(s.fQuickContainerItemCardScale));
  SetNumberMember(object, "fBriefItemInfoWidgetScale",
                  static_cast<double>(s.fBriefItemInfoWidgetScale));
}

// With a null root the result stays as the caller left it.
void AnswerModSettings(widget::GFxMovieRoot* callerRoot, GFxValue& result) noexcept {
  if (!callerRoot) return;
  // The movie owns the result; nothing here is released.
  widget::CreateObject(callerRoot, result, nullptr, nullptr, 0);
  FillSettingsObject(result);
}

void PushModSettings() noexcept {
  // A half-read file is not sent: the widget keeps what it has.
  if (!LoadSettings()) return;
  // Built on the first call that gets this far, then reused by later ones.
  static const widget::KeptGameString hudMenu("HUDMenu");
  widget::GFxMovieRoot* root = widget::GetHUDMovieRoot(hudMenu.Get());
  // Without a HUD movie only the sending is dropped; the record already holds the new values.
  if (!root) return;
  ScopedValue object;
  widget::CreateObject(root, object.Get(), nullptr, nullptr, 0);
  FillSettingsObject(object.Get());
  // The object is the call's single argument and stays in scope until Invoke has returned.
  widget::Invoke(root, kSettingChangeEntry, nullptr, object.Ptr(), 1);
}

}  // namespace lw::settings

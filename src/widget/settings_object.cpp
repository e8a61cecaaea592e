#include "widget/settings_object.h"

#include <cstdint>

#include "settings/settings.h"
#include "widget/game_string.h"
#include "widget/menu_lookup.h"

namespace lw::settings {
namespace {

using widget::GFxValue;
using widget::ScopedValue;

void SetNumberMember(GFxValue& object, const char* name, double number) {
  ScopedValue value;
  widget::SetNumber(value.Get(), number);
  widget::SetMember(object, name, value.Get());
}

// The widget's item cards have an opacity the file does not carry.
constexpr double kOpaque = 1.0;

// Sets the fifteen members on the object from the record as it is now.
void FillSettingsObject(GFxValue& object) {
  const SettingsRecord& s = Settings();
  widget::SetMemberBool(object, "bShowCrosshair", s.bShowCrosshair);
  widget::SetMemberBool(object, "bSpecialItemIconVisible", s.bSpecialItemIconVisible);
  widget::SetMemberBool(object, "bCrosshairItemCardVisible", s.bCrosshairItemCardVisible);
  widget::SetMemberBool(object, "bQuickContainerItemCardVisible", s.bQuickContainerItemCardVisible);
  widget::SetMemberBool(object, "bBriefItemInfoWidgetVisible", s.bBriefItemInfoWidgetVisible);
  // Positions are signed in the file; the widget takes their 32 bits unsigned.
  widget::SetMemberUInt(object, "iCrosshairItemCardCoordX",
                        static_cast<std::uint32_t>(s.iCrosshairItemCardCoordX));
  widget::SetMemberUInt(object, "iCrosshairItemCardCoordY",
                        static_cast<std::uint32_t>(s.iCrosshairItemCardCoordY));
  widget::SetMemberUInt(object, "iQuickContainerItemCardCoordX",
                        static_cast<std::uint32_t>(s.iQuickContainerItemCardCoordX));
  widget::SetMemberUInt(object, "iBriefItemInfoWidgetCoordX",
                        static_cast<std::uint32_t>(s.iBriefItemInfoWidgetCoordX));
  widget::SetMemberUInt(object, "iBriefItemInfoWidgetCoordY",
                        static_cast<std::uint32_t>(s.iBriefItemInfoWidgetCoordY));
  SetNumberMember(object, "fCrosshairItemCardAlpha", kOpaque);
  SetNumberMember(object, "fCrosshairItemCardScale",
                  static_cast<double>(s.fCrosshairItemCardScale));
  SetNumberMember(object, "fQuickContainerItemCardAlpha", kOpaque);
  SetNumberMember(object, "fQuickContainerItemCardScale",
                  static_cast<double>(s.fQuickContainerItemCardScale));
  SetNumberMember(object, "fBriefItemInfoWidgetScale",
                  static_cast<double>(s.fBriefItemInfoWidgetScale));
}

}  // namespace

void AnswerModSettings(widget::GFxMovieRoot* callerRoot, GFxValue& result) noexcept {
  if (!callerRoot) return;
  // The movie owns the result; nothing here is released.
  widget::CreateObject(callerRoot, result, nullptr, nullptr, 0);
  FillSettingsObject(result);
}

void PushModSettings() noexcept {
  // A half-read file is not sent: the widget keeps what it has.
  if (!LoadSettings()) return;
  static const widget::KeptGameString hudMenu("HUDMenu");
  widget::GFxMovieRoot* root = widget::GetHUDMovieRoot(hudMenu.Get());
  if (!root) return;
  ScopedValue object;
  widget::CreateObject(root, object.Get(), nullptr, nullptr, 0);
  FillSettingsObject(object.Get());
  widget::Invoke(root, kSettingChangeEntry, nullptr, object.Ptr(), 1);
}

}  // namespace lw::settings

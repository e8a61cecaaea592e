#include "widget/scaleform_callback.h"

#include <cstring>

#include "log/log.h"
#include "widget/function_handler.h"
#include "widget/gfx_value.h"
#include "widget/movie_root.h"
#include "widget/native_functions.h"

namespace lw::widget {
namespace {

constexpr const char* kTag = "ScaleformCallback";
// The class of the stage's first child in the HUD movie.
constexpr char kHudClassName[] = "HUDMenu";

void RegisterFunction(GFxMovieRoot* root, GFxValue& pluginObject, const char* name,
                      GFxFunctionHandler& handler) {
  ScopedValue function;
  CreateFunction(root, function.Get(), &handler, nullptr);
  SetMember(pluginObject, name, function.Get());
}

void RegisterNativeFunctions(GFxMovieRoot* root, GFxValue& pluginObject) {
  RegisterFunction(root, pluginObject, kOnModSettingChangeName,
                   FunctionHandlerCache::Instance<Lanternwick_OnModSettingChange>());
  RegisterFunction(root, pluginObject, kIsInPowerArmorModeName,
                   FunctionHandlerCache::Instance<Lanternwick_IsInPowerArmorMode>());
  RegisterFunction(root, pluginObject, kGetModSettingsName,
                   FunctionHandlerCache::Instance<Lanternwick_GetModSettings>());
}

// The whole name, terminator included: "HUDMenuX" or "hudmenu" do not match.
// strncmp stops at the first difference, so a shorter text is never read past.
bool IsHudClassName(const GFxValue& className) {
  const char* text = GetStringText(className);
  return text && std::strncmp(text, kHudClassName, sizeof kHudClassName) == 0;
}

// Values are declared in the reverse of the order they are released in.
void InjectIfHud(GFxMovieRoot* root) {
  ScopedValue className;
  ScopedValue stage;
  ScopedValue child;
  GetVariable(root, stage.Get(), "stage");
  {
    ScopedValue index;
    SetInt(index.Get(), 0);
    Invoke(stage.Get(), "getChildAt", child.Ptr(), index.Ptr(), 1);
  }
  Invoke(root, "flash.utils.getQualifiedClassName", className.Ptr(), child.Ptr(), 1);
  if (!IsHudClassName(className.Get())) return;

  ScopedValue centerGroup;
  if (!GetVariable(root, centerGroup.Get(), "root.CenterGroup_mc")) return;
  LogMessage("%s >> found swf path...", kTag);

  ScopedValue rootValue;
  GetVariable(root, rootValue.Get(), "root");
  ScopedValue loader;
  CreateObject(root, loader.Get(), "flash.display.Loader", nullptr, 0);
  SetMember(rootValue.Get(), kWidgetLoaderMember, loader.Get());

  ValueArray<2> loadArguments;
  {
    ScopedValue url;
    SetString(url.Get(), kWidgetMovie);
    CreateObject(root, loadArguments.At<0>(), "flash.net.URLRequest", url.Ptr(), 1);
  }
  SetNull(loadArguments.At<1>());

  // Member first, then child, then load: the widget finds itself in place.
  Invoke(root, "root.addChild", nullptr, loader.Ptr(), 1);
  if (!Invoke(loader.Get(), "load", nullptr, loadArguments.Data(), loadArguments.Size())) {
    LogMessage("%s >> failed to inject flash widget...", kTag);
  }
}

}  // namespace

bool LW_GAMECALL ScaleformCallback(game::GFxMovieView* view,
                                   game::GFxValue* pluginObject) noexcept {
  GFxMovieRoot* root = MovieRootOf(view);
  if (!root) return true;
  // F4SE's value is the game's 32-byte record, which is what GFxValue is.
  if (pluginObject) RegisterNativeFunctions(root, *reinterpret_cast<GFxValue*>(pluginObject));
  InjectIfHud(root);
  return true;
}

}  // namespace lw::widget

// Scenario events of the game's UI: menu movies offered to the plugin, menus
// opened and closed, native functions called by a movie, the player's state.
#include "scenario/events_scaleform.h"

#include <cstdint>
#include <stdexcept>

#include "engine/game_globals.h"
#include "engine/player.h"
#include "engine/report.h"
#include "game_process/after_event.h"
#include "scaleform/expand.h"
#include "scaleform/movie.h"
#include "scaleform/value_accounts.h"
#include "scaleform/value_io.h"
#include "scenario/scenario.h"
#include "ui/ui_state.h"

namespace sim {

// Plays the events of the game's UI. OfferMovie creates a menu's movie, enters it in the UI's
// table and hands it to each registered Scaleform callback; OpenMenu, CloseMenu and CallNative
// later find that movie as the latest of its menu and throw if none was offered. Changes to the
// UI's and the player's existence are published after they are set. EditSettings passes its lines
// on to WriteFileEvent, which is why that function is declared here.
void WriteFileEvent(ScenarioContext&, const Json&);

namespace {

constexpr const char* kHudMenu = "HUDMenu";
constexpr const char* kSettingsPath = "Data/MCM/Settings/Lanternwick.ini";

std::string MenuOf(const Json& event) {
  if (!event.contains("menu") || !event["menu"].is_string())
    throw std::runtime_error("\"menu\" must name a menu");
  return event["menu"].get<std::string>();
}

// Turns the null of a failed lookup into an error that names the menu, so callers can use the
// reference without a check.
Movie& LatestMovie(const std::string& menu) {
  Movie* movie = TheMovies().Latest(menu);
  if (!movie) throw std::runtime_error("no movie of \"" + menu + "\" has been offered");
  return *movie;
}

// The plugin whose object a native call goes to: the one named, else the
// first that registered a Scaleform callback.
std::string PluginOf(const Json& event) {
  if (event.contains("plugin")) return ReadText(event, "plugin");
  const auto& registered = TheLoader().Registered().scaleform;
  // The fixed name serves only when no plugin has registered a callback; otherwise the first in
  // registration order is taken.
  return registered.empty() ? std::string("Lanternwick") : registered.front().first;
}

}  // namespace

void OfferMovie(ScenarioContext&, const Json& event) {
  EnsureGameWorld();
  MovieOptions options;
  options.menu = MenuOf(event);
  // Only the HUD's movie gets a center group by default; "centerGroup" overrides this either way.
  bool hud = options.menu == kHudMenu;
  options.mainClass = ReadText(event, "mainClass", options.menu);
  options.classNameManaged = ReadFlag(event, "classNameManaged", true);
  options.centerGroup = ReadFlag(event, "centerGroup", hud);
  options.loaderLoads = ReadFlag(event, "loaderLoads", true);
  options.hasRoot = ReadFlag(event, "root", true);
  options.recordMissingCalls = ReadFlag(event, "recordMissingCalls", false);
  options.classNameString = ReadFlag(event, "classNameString", true);
  if (event.contains("widgetLacks")) options.widgetLacks = ReadTexts(event, "widgetLacks");
  bool open = ReadFlag(event, "open", true);
  bool registered = ReadFlag(event, "registered", true);
  auto collisions =
      static_cast<std::int64_t>(ReadNumber(event.value("collisions", Json(0)), "collisions"));
  // Checked as a 64-bit number because AddCollisions gets an int: -1 and 2147483648 throw here,
  // before the cast could change them.
  if (collisions < 0 || collisions > INT32_MAX)
    throw ScenarioError("\"collisions\" must be a count, not " + std::to_string(collisions));

  // Created only after the options have been read, so a bad one leaves no half-configured movie
  // behind as the menu's latest.
  Movie& movie = TheMovies().Create(options, Globals().movieRootTable);
  AddRecord(Json{{"offer-movie", options.menu}});

  // Menus that share the new menu's slot are registered first, so that it
  // ends up last in its chain and a lookup has to walk the whole chain.
  if (collisions > 0) Ui().table.AddCollisions(options.menu, static_cast<int>(collisions));
  // With "registered" false the movie exists but is not entered as a menu, and "open" then has no
  // effect.
  if (registered) RegisterMenu(movie, open);
  // A visibility set by UiEvent outlasts later movies; without one, offering a movie makes the UI
  // visible.
  if (!Ui().visibilityChosen) Ui().visible = true;
  // Published before the loop, so that a callback already meets the new menu in the UI.
  PublishUi();

  for (const auto& [plugin, callback] : TheLoader().Registered().scaleform) {
    Node* object = movie.NewPluginObject(plugin);
    // The value lives in this loop's frame and is lent to the callback by address; MovieRelease
    // gives up the movie's hold on it once the callback has returned.
    GFxValueRecord value{};
    WriteRecord(movie, &value, Value::Of(object), Owner::kMovie,
                "the object F4SE made for " + plugin);
    // The answer is only recorded. A plugin that answers false doesn't keep the next one from
    // being called.
    bool answer = callback(movie.View(), &value);
    AddRecord(Json{{"scaleform-callback", plugin}, {"menu", options.menu}, {"answer", answer}});
    Values().MovieRelease(&value);
  }
}

void OpenMenu(ScenarioContext&, const Json& event) {
  EnsureGameWorld();
  std::string menu = MenuOf(event);
  RegisterMenu(LatestMovie(menu), true);
  AddRecord(Json{{"open-menu", menu}});
}

void CloseMenu(ScenarioContext&, const Json& event) {
  EnsureGameWorld();
  std::string menu = MenuOf(event);
  RegisterMenu(LatestMovie(menu), false);
  AddRecord(Json{{"close-menu", menu}});
}

void CallNative(ScenarioContext&, const Json& event) {
  EnsureGameWorld();
  std::string menu = MenuOf(event);
  std::string function = ReadText(event, "function");
  Movie& movie = LatestMovie(menu);
  Node* object = movie.PluginObject(PluginOf(event));
  const Member* member = object ? object->Find(function) : nullptr;
  Json record{{"native-call", function}, {"menu", menu}};
  // A missing plugin object, a missing member and a member that is no function all count as
  // "found": false, and nothing is called.
  if (!member || !member->value.node || member->value.node->type != Node::Type::kFunction) {
    record["found"] = false;
    AddRecord(record);
    return;
  }
  std::vector<Value> args;
  if (event.contains("args"))
    for (const Json& arg : event["args"]) args.push_back(ValueFromJson(movie, arg));
  Value result;
  movie.Call(member->value.node, object, args, &result);
  record["result"] = Expand(result);
  // Added after the call because it carries the result, so records made by the function itself
  // come first.
  AddRecord(record);
}

void PowerArmor(ScenarioContext&, const Json& event) {
  EnsureGameWorld();
  // An event without "on" takes the player out of power armor.
  ThePlayer().inPowerArmor = ReadFlag(event, "on", false);
  AddRecord(Json{{"power-armor", ThePlayer().inPowerArmor}});
}

void PlayerEvent(ScenarioContext&, const Json& event) {
  EnsureGameWorld();
  ThePlayer().exists = ReadFlag(event, "exists", true);
  PublishPlayer();
  AddRecord(Json{{"player", {{"exists", ThePlayer().exists}}}});
}

void UiEvent(ScenarioContext&, const Json& event) {
  EnsureGameWorld();
  UiState& ui = Ui();
  // Starts as an empty object, so that an event without members is recorded as {} and not as null.
  Json record = Json::object();
  if (event.contains("exists")) {
    // Tells OfferMovie to leave the visibility alone from now on, even when the value chosen here
    // is false.
    ui.visibilityChosen = true;
    ui.visible = ReadFlag(event, "exists", true);
    record["exists"] = ui.visible;
  }
  if (event.contains("capacity")) {
    ui.table.SetCapacity(static_cast<std::uint32_t>(ReadNumber(event["capacity"], "capacity")));
    // Read back from the table, so the record shows the capacity it really has after the request.
    record["capacity"] = ui.table.Capacity();
  }
  if (event.contains("table")) {
    ui.table.SetTableExists(ReadFlag(event, "table", true));
    record["table"] = ui.table.TableExists();
  }
  // Published once after the last change, so that the members take effect together.
  PublishUi();
  AddRecord(Json{{"ui", record}});
}

void EditSettings(ScenarioContext& context, const Json& event) {
  // No "eol" is passed on, so the lines get WriteFileEvent's default ending, CR LF.
  WriteFileEvent(context, Json{{"path", kSettingsPath}, {"lines", event.at("lines")}});
}

}  // namespace sim

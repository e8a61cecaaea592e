/*
 * Tells the quick container's events, the player's input and the game functions reached from them,
 * one step for each record it knows. TellQuick picks the telling by kind; "game" records go on to
 * GameCall, which picks by function name. The two share Memory's gameShouldHandle: GameCall stores
 * the game's own answer, and the next "accepted" record compares it with the final one and clears
 * it, so the game's answer has to be told first.
 */
#include "transcript/story_families.h"

namespace sim::story {
namespace {

// A form's id in quotes, or "none" for a null one.
std::string Quoted(const Json& value) {
  return value.is_null() ? "none" : "\"" + Compact(value) + "\"";
}

void Input(Out& out, const Json& input) {
  std::string device = Text(input, "device", "keyboard");
  std::string action = Text(input, "action", "press");
  // An action not listed gets "es" added, so "push" reads "pushes".
  std::string verb = action == "hold"      ? "holds"
                     : action == "release" ? "releases"
                     : action == "press"   ? "presses"
                                           : action + "es";
  std::string what = device == "keyboard"  ? "key " + Text(input, "code")
                     : device == "gamepad" ? "button mask " + Text(input, "code")
                                           : "button " + Text(input, "code");
  // Members other than these three are shown as they stand, so a mouse press with held 0.5 ends in
  // "(mouse, held 0.5)" and a new member shows up without a change here.
  std::string extras;
  for (auto it = input.begin(); it != input.end(); ++it)
    if (it.key() != "device" && it.key() != "code" && it.key() != "action")
      extras += ", " + it.key() + " " + Compact(it.value());
  out.Step("The player " + verb + " " + what + " (" +
           (device == "keyboard" || device == "mouse" || device == "gamepad" ? device
                                                                             : "device " + device) +
           extras + ").");
}

// The game functions the quick container's input handler and the plugin's
// quick-use reach; false for the others.
bool GameCall(Out& out, Memory& memory, const std::string& function, const Json& record) {
  // Names are compared with their class, as two classes have a PlayHolotape and each gets its own
  // sentence.
  if (function == "PlayerCharacter::PlayHolotape") {
    out.Step("The plugin plays the holotape " + Quoted(record.value("holotape", Json())) +
             " (PlayerCharacter::PlayHolotape); the player's holotape is now " +
             Quoted(record.value("playerHolotape", Json())) + ".");
  } else if (function == "PipboyManager::PlayHolotape") {
    out.Step("The plugin plays the holotape " + Quoted(record.value("holotape", Json())) +
             " on the Pip-Boy (PipboyManager::PlayHolotape, flag " + Text(record, "flag") + ").");
  } else if (function == "PlayerCharacter::StopPlayHolotape") {
    // In this branch playerHolotape is what was playing when the stop came, while for
    // PlayerCharacter::PlayHolotape above it is what plays afterwards; null is a normal value
    // here.
    const Json& playing = record.value("playerHolotape", Json());
    out.Step("The plugin stops the player's holotape (PlayerCharacter::StopPlayHolotape)" +
             std::string(playing.is_null() ? "; none was playing."
                                           : "; " + Quoted(playing) + " was playing."));
  } else if (function == "TESDescription::Get") {
    out.Step("The plugin fetches the description of the book " +
             Quoted(record.value("book", Json())) + " (TESDescription::Get).");
  } else if (function == "ReadBook") {
    out.Step("The plugin reads the book " + Quoted(record.value("book", Json())) +
             " (ReadBook), whose text is \"" + Text(record, "text") + "\"");
  } else if (function == "HUDQuickContainerDataModel::PickUpItem") {
    const Json& took = record.value("took", Json());
    std::string line = "The plugin takes ";
    if (took.is_null()) {
      line += "nothing (HUDQuickContainerDataModel::PickUpItem): the selection is out of range";
    } else {
      line += Quoted(took) + " (HUDQuickContainerDataModel::PickUpItem): " +
              Count(record.value("left", Json(0)).get<long long>(), "item") + " left in its stack";
      // An entries member is taken to mean that the stack's entry left the list; without it the
      // sentence ends at the stack's count. One entry takes "remains", 0 or 3 take "remain".
      if (record.contains("entries")) {
        long long entries = record["entries"].get<long long>();
        line += ", so its entry leaves the list and " + Count(entries, "entry") +
                (entries == 1 ? " remains" : " remain");
      }
    }
    out.Step(line + ".");
  } else if (function == "QuickContainerInputHandler::ShouldHandleEvent" &&
             record.contains("answer")) {
    // A record of this function without an answer does not get here but ends at false. The answer
    // is kept for the "accepted" record that follows, which shows whether the hook changed it.
    bool answer = record["answer"] == true;
    memory.gameShouldHandle = answer;
    out.Step(std::string("The game's own QuickContainerInputHandler::ShouldHandleEvent answers ") +
             (answer ? "true: the game wants the event." : "false: the game would let it pass."));
  } else if (function == "QuickContainerInputHandler::OnButtonEvent" &&
             record.contains("quickContainerLock")) {
    out.Step("The game runs QuickContainerInputHandler::OnButtonEvent, " +
             std::string(record["quickContainerLock"] == true
                             ? "holding the quick-container lock."
                             : "without the quick-container lock."));
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool TellQuick(Out& out, Memory& memory, const std::string& kind, const Json& record) {
  // Read before kind is looked at, so the record must have at least one member, and the first has
  // to be the one that carries its main value.
  const Json& head = record.begin().value();
  if (kind == "quick-container") {
    std::string container = head.is_null() ? "no reference" : Compact(head);
    out.Step("The quick container of " + container + " shows " +
             Count(record.value("entries", Json(0)).get<long long>(), "item") + ".");
  } else if (kind == "quick-select") {
    out.Step("The player moves the quick container's selection to entry " + Compact(head) +
             " (counted from 0).");
  } else if (kind == "quick-look-away") {
    out.Step("The player looks away: the quick container has no selection.");
  } else if (kind == "quick-update") {
    out.Step("The game updates the quick container.");
  } else if (kind == "input" && head.is_object()) {
    Input(out, head);
  } else if (kind == "accepted") {
    bool taken = head == true;
    std::optional<bool> game = memory.gameShouldHandle;
    // Cleared at once, as the answer belongs to this event; if it stayed, a later event the game
    // was not asked about would be compared with it.
    memory.gameShouldHandle.reset();
    // Only a difference is credited to the plugin's hook: game false and taken true gives the
    // fresh-press sentence, game true and taken false the opposite one. Equal answers, or none
    // from the game, get the plain sentence.
    if (game && *game != taken)
      out.Step(taken ? "The plugin's hook answers true instead, as this is a fresh press of its "
                       "quick-use hotkey: the quick container's input handler takes the event."
                     : "The plugin's hook answers false instead: the quick container's input "
                       "handler lets the event pass.");
    else
      out.Step(taken ? "The quick container's input handler takes the event."
                     : "The quick container's input handler lets the event pass.");
  } else if (kind == "quick-threads" && head.is_object()) {
    out.Step("Two game threads run at once, " + Text(head, "rounds") +
             " rounds: " + Count(head.value("presses", Json(0)).get<long long>(), "press") +
             " handed to the input handler, " +
             Count(head.value("taken", Json(0)).get<long long>(), "item") + " taken; " +
             Text(head, "entriesBefore") + " entries before, " + Text(head, "entriesAfter") +
             " after.");
  } else if (kind == "game" && head.is_string()) {
    // GameCall's own result is passed on, so a function it does not know counts as not told.
    return GameCall(out, memory, head.get<std::string>(), record);
  } else {
    return false;
  }
  return true;
}

}  // namespace sim::story

/*
 * Tells the records of MCM's keybind menu and its setting changes, one step for each record it
 * knows. TellMcm picks the telling by kind and returns false, with nothing written, for other
 * kinds. Menu notes in the shared Memory which handler classes the plugin took over, and
 * HandlerCalled reads that later, so the menu record has to come before the calls it explains.
 */
#include <map>
#include <vector>

#include "transcript/story_families.h"

namespace sim::story {
namespace {

// "A, B and C"
std::string Listed(const std::vector<std::string>& names) {
  // For A, B and C the separators are nothing, ", " and " and ". Index 0 is tested first so that a
  // single name, which is also the last, gets no " and ".
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return text;
}

// MCM's classes read "MCM's SetKeybind"; another plugin's keep their name.
std::string HandlerName(const std::string& label) {
  const std::string mcm = "ScaleformMCM::";
  return label.compare(0, mcm.size(), mcm) == 0 ? "MCM's " + label.substr(mcm.size()) : label;
}

// Both parts are compared, so the same id under another mod keeps the general wording.
std::string KeybindName(const std::string& id, const std::string& mod) {
  if (id == "Lanternwick_SetQuickUseHotkey" && mod == "Lanternwick") return "the quick-use hotkey";
  return "the keybind " + id + " of " + mod;
}

// Gives a phrase to follow "The player". Key 0, or no keycode at all, means the binding is
// cleared, and any modifiers are then left out; key 71 with modifiers 2 ends in "to key 71 with
// modifiers 2".
std::string Binding(const std::string& what, const Json& record) {
  long long key = record.value("keycode", Json(0)).get<long long>();
  long long modifiers = record.value("modifiers", Json(0)).get<long long>();
  if (key == 0) return "clears " + what;
  return "binds " + what + " to key " + std::to_string(key) +
         (modifiers ? " with modifiers " + std::to_string(modifiers) : "");
}

void Menu(Out& out, Memory& memory, const Json& record) {
  // Who registered which function, owners in their order of first appearance.
  std::vector<std::string> owners;
  std::map<std::string, std::vector<std::string>> functions;
  std::vector<std::string> takenOver;
  for (const Json& entry : record.value("registered", Json::array())) {
    std::string owner = Text(entry, "owner", "?");
    // Tested before functions[owner] below creates the entry; the map sorts its keys, so owners
    // alone keeps the order.
    if (!functions.count(owner)) owners.push_back(owner);
    functions[owner].push_back(Text(entry, "function", "?"));
    // A function counts as taken over when its entry leads to the plugin's code though another
    // owner registered it; the plugin's own functions are left out.
    if (entry.value("callEntry", Json("")) == "Lanternwick" && owner != "Lanternwick") {
      takenOver.push_back(owner == "MCM" ? Text(entry, "function")
                                         : owner + "'s " + Text(entry, "function"));
      // Stored by class name, since HandlerCalled looks it up by the handler's label; the two have
      // to be spelt alike.
      memory.takenOver.insert(Text(entry, "class"));
    }
  }
  std::string line = "MCM's menu opens (" + Text(record, "mcm-menu") + "):";
  for (std::size_t i = 0; i < owners.size(); ++i) {
    const auto& names = functions[owners[i]];
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
    line += std::string(i ? ";" : "") + " " + owners[i] + " registers its keybind function" +
            (names.size() == 1 ? " " : "s ") + joined;
  }
  if (owners.empty()) line += " no keybind functions are registered";
  line += takenOver.empty() ? "; the plugin took over none of them."
                            : "; the plugin took over " + Listed(takenOver) +
                                  ": its own code now runs first on each of those calls.";
  out.Step(line);
}

void HandlerCalled(Out& out, const Memory& memory, const Json& record) {
  std::string handler = Text(record, "handler-called");
  const Json& argList = record.value("args", Json::array());
  std::string args;
  for (const Json& arg : argList) args += (args.empty() ? "" : ", ") + Short(arg);
  std::string line = HandlerName(handler) + " runs with (" + args + ")";
  if (record.contains("settingsFileHotkey")) {
    const Json& hotkey = record["settingsFileHotkey"];
    // The key a binding call carries, third after the mod and the keybind id.
    std::string key = argList.is_array() && argList.size() >= 3 ? Short(argList[2]) : "";
    // A taken-over handler whose key is already in the settings file is told as the plugin having
    // written it first, so that sentence replaces the line instead of extending it. Both keys are
    // compared as printed text; with fewer than three arguments key stays empty. If either test
    // fails, the file's value is simply reported.
    if (hotkey.is_null())
      line += "; the settings file holds no quick-use hotkey yet";
    else if (memory.takenOver.count(handler) && Compact(hotkey) == key)
      line = "The plugin's code on " + HandlerName(handler) + " has run first and written key " +
             key + " to its settings file; then " + HandlerName(handler) + " itself runs with (" +
             args + "), and the settings file already says " + key;
    else
      line += "; the settings file says " + Compact(hotkey);
  }
  out.Step(line + ".");
}

}  // namespace

bool TellMcm(Out& out, Memory& memory, const std::string& kind, const Json& record) {
  if (kind == "mcm-menu") {
    Menu(out, memory, record);
  } else if (kind == "handler-called") {
    HandlerCalled(out, memory, record);
  } else if (kind == "mcm-answer") {
    out.Step("MCM's " + Text(record, "mcm-answer") + " answers " +
             Spelt(record.value("result", Json())) + ".");
  } else if (kind == "module-call") {
    std::string who = Text(record, "owner", "MCM") + "'s " + Text(record, "module-call");
    if (record.value("found", true))
      out.Step("The movie calls " + who + ", which answers " +
               Spelt(record.value("result", Json())) + ".");
    else
      out.Step("The movie calls " + who + ", which is not there.");
  } else if (kind == "mcm-hotkey") {
    out.Step("The player " +
             Binding(KeybindName(Text(record, "mcm-hotkey"), Text(record, "mod")), record) +
             " in MCM's menu.");
  } else if (kind == "mcm-hotkey-accepted") {
    // The answer is the record's first member; a value other than true reads as a refusal.
    out.Step(record.begin().value() == true ? "MCM accepts the binding."
                                            : "MCM refuses the binding and resets the control.");
  } else if (kind == "mcm-change") {
    std::string control = Text(record, "mcm-change"), mod = Text(record, "mod");
    // A keycode marks the control as a keybind; other controls are told by their value, and a
    // missing wrote means that nothing was saved.
    if (record.contains("keycode")) {
      out.Step("The player " + Binding(KeybindName(control, mod), record) + " on " + mod +
               "'s MCM page.");
    } else {
      std::string line =
          "The player sets " + control + " on " + mod + "'s MCM page to " + Text(record, "value");
      line += record.contains("wrote")
                  ? "; MCM writes " + Text(record, "wrote") + " to " + Text(record, "file")
                  : "; MCM writes nothing, as neither settings file has the key";
      out.Step(line + ".");
    }
  } else if (kind == "mcm-action") {
    std::string line = "MCM runs the control's action " + Text(record, "mcm-action") + " in " +
                       Text(record, "menu");
    // An action may name no function, and then the sentence stops at the menu.
    if (record.contains("function"))
      line += ": " + Text(record, "plugin") + "'s " + Text(record, "function");
    out.Step(line + (record.value("found", true) ? "." : ", which is not there."));
  } else {
    return false;
  }
  return true;
}

}  // namespace sim::story

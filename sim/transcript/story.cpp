/*
 * Turns a run's list of JSON records into a readable account. TellStory makes a Story, whose Tell
 * hands the records in order to Add; the key of a record's first member is its kind and decides
 * which sentence is written. Kinds not handled here go to the tellers of the other story headers,
 * and Generic takes what is left. Order matters, because some sentences depend on earlier records:
 * log lines waiting for their echo, explanations already given, strings held before. Close ends
 * the text with the totals gathered on the way.
 */
#include "transcript/story.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <initializer_list>
#include <map>
#include <optional>

#include "transcript/story_card.h"
#include "transcript/story_families.h"
#include "transcript/story_words.h"

namespace sim {
namespace {

using story::Compact;
using story::Count;
using story::Pad;
using story::Short;

// Takes one to eight hex digits, so the value fits 32 bits, and nothing else. The characters are
// checked first because strtoul itself would accept leading blanks, a sign or "0x", and would stop
// silently at the first bad character.
std::optional<std::uint32_t> HexNumber(const std::string& hex) {
  if (hex.empty() || hex.size() > 8 ||
      hex.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos)
    return std::nullopt;
  return static_cast<std::uint32_t>(std::strtoul(hex.c_str(), nullptr, 16));
}

// 0x010A0A30 is 1.10.163: major, minor and build in F4SE's encoding.
std::string RuntimeName(const std::string& hex) {
  // For 010A0A30 the top byte is 1, the next is 0x0A = 10, and the three digits 0A3 are 163; the
  // last digit is shifted out. Text that is not a hex number is shown as it is.
  std::optional<std::uint32_t> v = HexNumber(hex);
  if (!v) return "runtime " + hex;
  return std::to_string(*v >> 24) + "." + std::to_string((*v >> 16) & 0xFF) + "." +
         std::to_string((*v >> 4) & 0xFFF);
}

// The runtime's hex digits read as F4SE packs them, for a reader who meets
// the number in the log and the cache file.
std::string RuntimeDigits(const std::string& hex) {
  // The substr calls cut at fixed places, 01, 0A and 0A3 in 010A0A30, so exactly eight digits are
  // needed; a shorter number would be cut in the wrong places. The empty result tells Add to leave
  // the explanation out.
  std::optional<std::uint32_t> v = HexNumber(hex);
  if (!v || hex.size() != 8) return "";
  return hex + " holds " + std::to_string(*v >> 24) + " in " + hex.substr(0, 2) + ", " +
         std::to_string((*v >> 16) & 0xFF) + " in " + hex.substr(2, 2) + " and " +
         std::to_string((*v >> 4) & 0xFFF) + " in " + hex.substr(4, 3);
}

// "Lanternwick: 01010000", the first line of the plugin's log: its version,
// a byte each for major, minor, patch and build.
std::string VersionLine(const std::string& text) {
  // Returns an empty string for a log line that is not the version line, which is how Add
  // recognises the right one. 01010000 reads as 1.1.0; the last byte is named in the text but not
  // printed.
  const std::string lead = "Lanternwick: ";
  if (text.compare(0, lead.size(), lead) != 0) return "";
  std::string hex = text.substr(lead.size());
  std::optional<std::uint32_t> v = HexNumber(hex);
  if (!v || hex.size() != 8) return "";
  return "the plugin's version " + std::to_string(*v >> 24) + "." +
         std::to_string((*v >> 16) & 0xFF) + "." + std::to_string((*v >> 8) & 0xFF) +
         ", one byte each for major, minor, patch and build";
}

// Holds the state of one telling. The counters and the text are not cleared between calls of Tell,
// so an object serves for one transcript.
class Story {
 public:
  std::string Tell(const std::vector<Json>& records) {
    for (const Json& record : records) {
      // A record of a shape this telling does not expect still gets its line.
      try {
        // Add reads members as the type it expects, and a wrong type throws a Json exception.
        // Lines and counts made before the throw stay, and Generic then adds the record in its
        // plain form.
        Add(record);
      } catch (const Json::exception&) {
        Generic(record);
      }
    }
    Close();
    return out_.Text();
  }

 private:
  void Line(const std::string& line) { out_.Line(line); }
  void Step(const std::string& line) { out_.Step(line); }

  void Add(const Json& record) {
    // begin() needs a member to point at, so an empty record, or one that is no object, goes to
    // Generic first.
    if (!record.is_object() || record.empty()) return Generic(record);
    // Whoever writes a record has to put its kind first, since the first key in iteration order is
    // taken as the kind.
    std::string kind = record.begin().key();
    const Json& head = record.begin().value();
    if (kind == "note") {
      Line("");
      Line("== " + Compact(head));
    } else if (kind == "start") {
      // What a process remembers is dropped here; the "told" flags and the totals stay, as they
      // belong to the whole transcript.
      ++starts_;
      // A new game process: its translator starts empty.
      memory_.table.reset();
      memory_.texts.clear();
      memory_.dataReadySinceTable = 0;
      // The default is itself a Json, so a missing member gives an empty string, while one of
      // another type throws and sends the record to Generic.
      std::string runtime = record.value("runtimeVersion", Json("")).get<std::string>();
      std::string line = "Game start " + Compact(head) + ": Fallout 4 " + RuntimeName(runtime) +
                         " (runtime " + runtime + ") begins and F4SE loads the plugin";
      // Anything else the start record holds is added to the sentence, so a new member shows up
      // without a change here.
      std::string extras = Others(record, {"start", "runtimeVersion"});
      Step(line + (extras.empty() ? "." : ", with " + extras + "."));
      std::string digits = RuntimeDigits(runtime);
      if (!runtimeTold_ && !digits.empty()) {
        runtimeTold_ = true;
        Line("      (F4SE gives the plugin the game's version as one number: " + digits +
             "; the address cache file names its section after it.)");
      }
    } else if (kind == "log") {
      ++logLines_;
      // Kept until standard output repeats it; see the stdout branch.
      pendingLog_.push_back(record.value("text", Json("")).get<std::string>());
      Line("    " + head.get<std::string>() + " | " + pendingLog_.back());
      std::string version = VersionLine(pendingLog_.back());
      if (!versionTold_ && !version.empty()) {
        versionTold_ = true;
        Line("      (" + version + ".)");
      }
    } else if (kind == "stdout") {
      // Every message reaches the log and standard output: say it once.
      std::string text = head.get<std::string>();
      // Only the oldest waiting line is compared, as both streams carry the messages in the same
      // order. After log lines A and B, outputs A and B each match the front and are dropped
      // without a word; a text that differs is printed and leaves the queue alone.
      if (!pendingLog_.empty() && pendingLog_.front() == text) {
        pendingLog_.pop_front();
        return;
      }
      Line("    standard output | " + text);
    } else if (kind == "f4se") {
      std::uint64_t id = record.value("id", Json(0)).get<std::uint64_t>();
      const char* name = id == 1 ? "messaging" : id == 2 ? "Scaleform" : "another";
      Step(std::string("The plugin asks F4SE for its ") + name +
           " interface: " + (record.value("answer", false) ? "given." : "refused."));
    } else if (kind == "export") {
      Export(record);
    } else if (kind == "registered") {
      if (head == "scaleform")
        Step("The plugin registers a Scaleform callback, \"" +
             record.value("name", Json("")).get<std::string>() + "\".");
      else if (head == "listener" && record.contains("sender"))
        Step("The plugin registers a listener for " +
             (record["sender"] == "F4SE" ? std::string("F4SE's own messages")
                                         : "the messages of " + Compact(record["sender"])) +
             (record.value("refused", false) ? "; F4SE refuses it." : "."));
      else
        Step("The plugin registers a " + head.get<std::string>() + " with F4SE" +
             (record.value("refused", false) ? "; F4SE refuses it." : "."));
    } else if (kind == "cache-section") {
      // The two defaults differ, so a record lacking both numbers does not pass as fully matching.
      bool all = record.value("lines", Json(0)) == record.value("planted", Json(-1));
      // "NAME@site" lines say where an entry's pattern matched, so that the
      // entry can be derived again from there.
      long long sites = 0;
      // Adds 1 for a key ending in "@site" and 0 otherwise. With 12 lines and 5 such keys, the
      // sentence speaks of 7 addresses and 5 places.
      for (const Json& key : record.value("keys", Json::array()))
        sites += key.is_string() && key.get<std::string>().ends_with("@site");
      long long lines = record.value("lines", Json(0)).get<long long>();
      std::string parts = sites ? " (" + Count(lines - sites, "address") + " and " +
                                      Count(sites, "place") + " where their patterns matched)"
                                : "";
      Step("The address cache file's section " + head.get<std::string>() + " holds " +
           Count(lines, "line") + parts + ", " +
           (all ? "each" : Compact(record.value("planted", Json(0))) + " of them") +
           " what the game really has" +
           (record.contains("other") && !record["other"].empty()
                ? "; the others: " + Compact(record["other"])
                : "") +
           ".");
    } else if (kind == "cache-file") {
      Step("There is no address cache file (" + head.get<std::string>() + ") yet.");
    } else if (kind == "address-sources") {
      AddressSources(record);
    } else if (kind == "offer-movie") {
      Step("The game sets up the " + head.get<std::string>() +
           " movie and offers it to the plugin.");
    } else if (kind == "movie") {
      Movie(record);
    } else if (kind == "scaleform-callback") {
      Step("The plugin's Scaleform callback is done with " +
           record.value("menu", Json("")).get<std::string>() + " (it answered " +
           Compact(record.value("answer", Json(false))) + ").");
    } else if (kind == "native-call") {
      NativeCall(record);
    } else if (kind == "widget") {
      Widget(record);
    } else if (kind == "world") {
      int references = record.value("references", Json(0)).get<int>();
      Step("The game world gets " + Count(record.value("forms", Json(0)).get<int>(), "form") +
           ", every item among them lying in the world under its own name" +
           (references ? ", and " + Count(references, "more reference") : "") + ".");
    } else if (kind == "look-at") {
      // A name means a reference in the world; anything else is treated as a bare handle that
      // leads nowhere, and its number is shown.
      Step(head.is_string() ? "The crosshair rests on " + head.get<std::string>() + "."
                            : "The crosshair rests on handle " +
                                  Compact(record.value("handle", Json(0))) + ", which is nothing.");
    } else if (kind == "look-away") {
      Step("The crosshair moves away.");
    } else if (kind == "game") {
      // TellQuick gets the first chance at a game function and returns true if it wrote the
      // sentence; the plain one below is for the rest.
      if (story::TellQuick(out_, memory_, kind, record)) return;
      std::string rest = story::OtherMembers(record);
      Step("The game runs " + Compact(head) + (rest.empty() ? "." : " (" + rest + ")."));
    } else if (kind == "reference") {
      Step("The plugin has let go of " + head.get<std::string>() +
           ": the reference's count is back at " + Compact(record.value("count", Json(0))) + ".");
    } else if (kind == "strings-held") {
      StringsHeld(head);
    } else if (kind == "messagebox") {
      Step("A message box: \"" + head.value("text", Json("")).get<std::string>() + "\".");
    } else if (kind == "quit") {
      Step("The game quits; F4SE unloads the plugin.");
    } else if (kind == "check-failed") {
      // A single failure changes the closing sentence from all checks held to the number that
      // failed.
      ++failures_;
      Step("CHECK FAILED: " + Compact(head));
    } else if (kind == "file") {
      File(record);
    } else if (kind == "made-folder") {
      Step("The game folder has the folder " + Compact(head) + ".");
    } else if (!story::TellMcm(out_, memory_, kind, record) &&
               !story::TellQuick(out_, memory_, kind, record) &&
               !story::TellTranslation(out_, memory_, kind, record)) {
      // Reached when none of the three tellers returned true. The && stops at the first that does,
      // so a record is told by one of them and not again here.
      Generic(record);
    }
  }

  // Tells the two plugin exports it knows; a query without its info, or another export, goes to
  // Generic.
  void Export(const Json& record) {
    std::string name = record.begin().value().get<std::string>();
    bool answer = record.value("answer", false);
    if (name == "F4SEPlugin_Query" && record.contains("info")) {
      const Json& info = record["info"];
      // The version is unpacked as in VersionLine, but from a number: 16842752 is 0x01010000 and
      // reads 1.1.0.
      std::uint32_t v = info.value("version", Json(0)).get<std::uint32_t>();
      Step("F4SE queries the plugin: " + info.value("name", Json("?")).get<std::string>() +
           " version " + std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 0xFF) + "." +
           std::to_string((v >> 8) & 0xFF) + (answer ? ", ready to load." : ", it declines."));
    } else if (name == "F4SEPlugin_Load") {
      Step(answer ? "F4SE loads the plugin: it is running." : "F4SE loads the plugin: it fails.");
    } else {
      Generic(record);
    }
  }

  // Where a start's addresses came from, as the cache file before and after
  // it shows: kept lines were read from it, new ones were found by scanning.
  void AddressSources(const Json& record) {
    // A missing number counts as 0, so the sentence is still written.
    int fromCache = record.value("fromCache", Json(0)).get<int>();
    int scanned = record.value("scanned", Json(0)).get<int>();
    std::string line =
        "Start " + Compact(record.value("start", Json(0))) + " has " +
        Count(record.value("addresses", Json(0)).get<int>(), "game address") + ": " +
        std::to_string(fromCache) + " read from the cache file (there before the start), " +
        std::to_string(scanned) + " found by scanning the game's code (new in the cache file)";
    Step(line + ".");
    // The explanation holds only if the code was unreadable and nothing was scanned. A record
    // without codeReadable counts as readable, so no proof is claimed for it.
    if (!record.value("codeReadable", true) && scanned == 0)
      Line(
          "      (The proof: the simulator made the game's code unreadable while the plugin "
          "loaded, so any scan would have stopped the run. The log's \"sigscan time elapsed\" "
          "line times the whole load step: the addresses (here read from the cache file), "
          "the settings and the hooks.)");
  }

  // A file's lines as an indented list.
  void File(const Json& record) {
    std::string path = Compact(record.begin().value());
    // A record without "exists" is taken as an existing file; a missing file and an empty one get
    // different sentences.
    if (!record.value("exists", true)) return Step("There is no file " + path + ".");
    const Json& lines = record.value("lines", Json::array());
    if (lines.empty()) return Step("The file " + path + " is empty.");
    Step("The file " + path + " reads:");
    for (const Json& line : lines) Line("      " + Compact(line));
  }

  // The member that is present tells what was done to the movie, and the first match in this order
  // wins.
  void Movie(const Json& record) {
    std::string movie = record.begin().value().get<std::string>();
    if (record.contains("native-function")) {
      Step("The plugin gives its object in " + movie + " the native function " +
           record["native-function"].get<std::string>() + ".");
    } else if (record.contains("set-member")) {
      Step("The plugin sets " + record["set-member"].get<std::string>() + " in " + movie + " to " +
           Short(record.value("value", Json())) + ".");
    } else if (record.contains("add-child")) {
      Step("The plugin adds " + Short(record["add-child"]) + " to " + movie + "'s root.");
    } else if (record.contains("load")) {
      Step("The loader in " + movie + " loads " + record["load"].get<std::string>() + ": " +
           (record.value("answer", false) ? "loaded." : "it fails."));
    } else {
      Generic(record);
    }
  }

  void NativeCall(const Json& record) {
    std::string function = record.begin().value().get<std::string>();
    std::string menu = record.value("menu", Json("")).get<std::string>();
    // No result means the function was not there to call, which is different from a result that
    // holds an empty value.
    if (!record.contains("result")) {
      Step("The " + menu + " movie calls " + function + ", which the plugin's object lacks.");
      return;
    }
    const Json& result = record["result"];
    // An object with members is taken as the settings and listed one to a line; other answers fit
    // into the sentence.
    if (result.value("kind", Json("")) == "Object" && result.contains("members")) {
      Step("The " + menu + " movie calls " + function + "; the plugin answers with " +
           std::to_string(result["members"].size()) + " settings:");
      ObjectList(result);
      // Widget adds to the same counter, so the total covers settings the movie asked for and
      // settings it was sent.
      ++settingsObjects_;
    } else {
      Step("The " + menu + " movie calls " + function + "; the plugin answers " + Short(result) +
           ".");
    }
  }

  // A settings object as a list: name = value.
  void ObjectList(const Json& object) {
    // The first pass finds the longest name so that the second can line up the equals signs: with
    // names of 3 and 8 characters, the shorter is padded to 8. An object without members writes
    // nothing.
    std::size_t width = 0;
    for (const Json& member : object["members"])
      width = std::max(width, member.value("name", Json("")).get<std::string>().size());
    for (const Json& member : object["members"])
      Line("      " + Pad(member.value("name", Json("")).get<std::string>(), width) + " = " +
           Short(member));
  }

  void Widget(const Json& record) {
    std::string entry = record.begin().value().get<std::string>();
    // The two branches differ in kind, so the result is a temporary copy, which the reference
    // keeps alive to the end of the function.
    const Json& args = record.contains("args") ? record["args"] : Json::array();
    // The shape is tested along with the name, so a call with other arguments is not read as a
    // card but falls to the plain sentence at the end.
    if (entry == "onCrosshairRefEnter" && args.size() == 2 &&
        args[0].value("kind", Json("")) == "Array") {
      ++cards_;
      // The remembered texts go along so that the card can use what earlier records of this game
      // start have put there.
      story::ItemCard(out_, "The widget gets an item card (onCrosshairRefEnter)", args[0], args[1],
                      memory_.texts);
    } else if (entry == "onQuickContainerEnter" && args.size() == 2 &&
               args[0].value("kind", Json("")) == "Array") {
      ++quickCards_;
      story::ItemCard(out_, "The widget gets the selected item's card (onQuickContainerEnter)",
                      args[0], args[1], memory_.texts);
    } else if (entry == "onModSettingChange" && args.size() == 1 &&
               args[0].value("kind", Json("")) == "Object") {
      ++settingsObjects_;
      Step("The widget is told the settings (onModSettingChange):");
      ObjectList(args[0]);
    } else if (args.empty()) {
      Step("The widget is told " + entry + ".");
    } else {
      std::string list;
      // The separator is left out before the first argument, so two arguments come out as "a, b".
      for (const Json& arg : args) list += (list.empty() ? "" : ", ") + Short(arg);
      Step("The widget is told " + entry + " (" + list + ").");
    }
  }

  // Any other record: its kind, then its members in a few words.
  void Generic(const Json& record) {
    // This is also where Tell sends records that failed elsewhere, so it takes values of any type
    // and reads none as a fixed one.
    if (!record.is_object() || record.empty()) return Step(Compact(record));
    auto it = record.begin();
    std::string head = Compact(it.value());
    std::string rest = Others(record, {it.key().c_str()});
    Step(it.key() + ": " + head + (rest.empty() ? "" : " (" + rest + ")"));
  }

  // Joins the members not in skip as "key value" with commas, putting arrays and objects in
  // parentheses. A start record with an extra member "x" of 5 gives "x 5"; if nothing is left the
  // text is empty, and callers then drop their brackets.
  static std::string Others(const Json& record, std::initializer_list<const char*> skip) {
    std::string text;
    for (auto it = record.begin(); it != record.end(); ++it) {
      bool skipped = false;
      for (const char* name : skip) skipped = skipped || it.key() == name;
      if (skipped) continue;
      text += (text.empty() ? "" : ", ") + it.key() + " " +
              (it.value().is_structured() ? "(" + Compact(it.value()) + ")" : Compact(it.value()));
    }
    return text;
  }

  // The game strings the plugin keeps for good: only "HUDMenu", one per
  // function that looks up the HUD, so the count grows with new callers, never
  // with calls. Anything else it made and kept is a fault the simulator reports.
  void StringsHeld(const Json& list) {
    std::map<std::string, int> counts;
    // Equal strings are grouped, so two of "HUDMenu" are told once with their number. The map
    // sorts by text, which keeps the wording the same whatever the order of the list.
    for (const Json& item : list) ++counts[Compact(item)];
    std::string kept;
    for (const auto& [text, n] : counts)
      kept += (kept.empty() ? "\"" : ", \"") + text + "\"" + (n > 1 ? " " + Count(n, "time") : "");
    int total = static_cast<int>(list.size());
    if (total == 0) {
      Step("The plugin keeps no game string now.");
    } else if (!stringsTold_) {
      // The long explanation comes with the first list that is not empty; an empty list before it
      // does not use it up.
      stringsTold_ = true;
      Step("The plugin now keeps " + kept +
           " as a game string for good: each of its functions that looks up the HUD makes "
           "that string once, on its first call, and keeps it; every other game string it "
           "makes, it releases (the simulator checks).");
    } else {
      // Compared with the list before: from 1 to 2 the added reason is given, while an equal or
      // smaller total ends the sentence there.
      Step("The plugin now keeps " + kept +
           (total > stringsHeld_ ? ": one more of its functions has looked up "
                                   "the HUD for the first time."
                                 : "."));
    }
    // Updated in all three cases, also when nothing is kept, so the next comparison is with the
    // latest list.
    stringsHeld_ = total;
  }

  // Runs once, after the last record, even if there were none; the counts are then 0.
  // Quick-container cards are named only if there were some, while the other counts are given even
  // at zero.
  void Close() {
    Line("");
    Line("That was " + Count(starts_, "game start") + ", " + Count(cards_, "item card") + ", " +
         (quickCards_ ? Count(quickCards_, "quick-container card") + ", " : "") +
         Count(settingsObjects_, "settings object") + " and " + Count(logLines_, "log line") +
         "; " +
         (failures_ ? Count(failures_, "check") + " of the simulator failed."
                    : "every check of the simulator held."));
  }

  story::Out out_;
  // Shared with the tellers in the other headers, which get it by reference; a start record clears
  // the translator's part of it.
  story::Memory memory_;
  // Log lines not yet seen on standard output, oldest first.
  std::deque<std::string> pendingLog_;
  // Set once in a transcript, so a second game start does not repeat an explanation.
  bool runtimeTold_ = false, versionTold_ = false, stringsTold_ = false;
  // The size of the last strings-held list, not a sum over the run.
  int stringsHeld_ = 0;
  int starts_ = 0, cards_ = 0, quickCards_ = 0, settingsObjects_ = 0, logLines_ = 0, failures_ = 0;
};

}  // namespace

// A fresh Story for each call, so nothing carries over from one transcript to the next.
std::string TellStory(const std::vector<Json>& records) { return Story().Tell(records); }

}  // namespace sim

#pragma once
// MCM, and the other plugins whose native functions live in menu movies: their
// handler objects registered through the movie root's CreateFunction (entry
// 48 of the table the root holds, so whatever sits in that entry sees them),
// their functions called as the menu's ActionScript calls them, and MCM's
// keybind functions with MCM's own records of keybinds.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "mcm/handler_classes.h"
#include "scaleform/movie.h"
#include "transcript/transcript.h"

namespace sim {

// Registers MCM's handlers in the movie, after those of the given other
// classes, each as a member of its owner's object in the movie. Classes
// named in readOnly get instances whose table cannot be made writable.
// Answers the registrations as the transcript shows them.
Json RegisterModuleHandlers(Movie& movie, const std::vector<const HandlerClass*>& others,
                            const std::set<std::string>& readOnly);

struct ModuleCallOutcome {
  bool found = false;  // the owner's object has such a function
  Value result;
};

// The movie calls owner's native function with these arguments, as managed
// values it owns; the handler's table entry 1 is called, whoever sits there.
// The simulator checks that the handler ran once with exactly what was sent
// and that its answer came back.
ModuleCallOutcome CallModuleFunction(Movie& movie, const std::string& owner,
                                     const std::string& function, const std::vector<Value>& args);

// The movie MCM registered its functions in last; null before any.
Movie* McmMenuMovie();

// MCM's keybind functions with one of their argument layouts, in MCM's menu
// movie: set / remap (mod, id, keycode Int, modifiers Int), clear by id (mod,
// id), clear by key (keycode Int, modifiers Int), get (mod, id). Throws when
// MCM's menu has not been set up.
enum class McmKeybindCall { kSet, kRemap, kClearById, kClearByKey, kGet };
Value CallMcmKeybind(McmKeybindCall kind, const std::string& modName, const std::string& id,
                     std::int32_t keycode, std::int32_t modifiers);

// What MCM's menu does when a hotkey control with a keybind id changes: key
// 0 clears the keybind; otherwise GetKeybind, then RemapKeybind when the key
// was bound, else SetKeybind. Answers whether MCM accepted the change (when
// it did not, MCM resets the control).
bool McmHotkeyControlChanged(const std::string& modName, const std::string& id,
                             std::int32_t keycode, std::int32_t modifiers);

// A new game process: MCM's records start empty.
void ResetModules();

}  // namespace sim

#pragma once
// What the handler modules keep between calls: their handler objects, the
// call being made (so the handler can check what reached it), and MCM's own
// keybind records.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mcm/handler_classes.h"
#include "scaleform/gfx_record.h"

namespace sim {

class Movie;

struct HandlerInstance {
  FunctionHandlerRecord record;  // first: the object the game sees
  const HandlerClass* handlerClass = nullptr;
  Movie* movie = nullptr;
};

// The call the movie is making, as it sent it.
struct PendingCall {
  const HandlerInstance* instance = nullptr;
  const FunctionArgsRecord* args = nullptr;
  std::vector<GFxValueRecord> sent;  // the argument records, copied before the call
  std::uint32_t count = 0;
  int reached = 0;         // how often the handler ran
  void* answer = nullptr;  // what it answered
};

struct Keybind {
  std::string modName;
  std::string id;
  std::int32_t keycode = 0;
  std::int32_t modifiers = 0;
};

struct ModuleState {
  // Handler objects live as long as the process, like the modules' own.
  std::vector<std::unique_ptr<HandlerInstance>> instances;
  PendingCall* pending = nullptr;
  Movie* mcmMovie = nullptr;
  std::map<std::pair<std::string, std::string>, Keybind> keybinds;  // by lower-case mod, id
  std::uint64_t calls = 0;
};

ModuleState& Modules();
const HandlerInstance* InstanceAt(const void* handler);

}  // namespace sim

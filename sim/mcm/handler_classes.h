#pragma once
// The native function handler classes that other modules register in menu
// movies: MCM's (with the type records MSVC gives them) and those of another
// plugin, some with broken or no type records. Their virtual tables and
// records live in the game image's data, so each start has them afresh.
#include <cstddef>
#include <cstdint>
#include <string>

#include "image/image_layout.h"
#include "mcm/msvc_rtti.h"

namespace sim {

// What the slot before a class's table holds.
enum class TypeRecord {
  kValid,           // a locator of the class, in the game image
  kOwnModule,       // a locator in a module of its own, at another base
  kNone,            // null
  kJunk,            // bytes that are no locator
  kWrongSignature,  // a locator with signature 0 (the 32-bit form)
  kBadSelf,         // a locator whose self-offset leads to no module
  kUnreadable,      // an address nobody can read
  kLongName,        // a locator whose name is longer than any class name read
};

struct HandlerClass {
  const char* key;        // how scenarios name it: "SetKeybind", "otherPlugin", ...
  const char* owner;      // the module whose object it is registered on: "MCM", "OtherPlugin"
  const char* function;   // the native function name it is registered as
  const char* decorated;  // the decorated name its records carry
  TypeRecord record;
};

// MCM's classes first (in the order MCM registers them), then the others.
extern const HandlerClass kHandlerClasses[];
extern const std::size_t kHandlerClassCount;
extern const std::size_t kMcmClassCount;  // the first ones are MCM's

const HandlerClass* FindHandlerClass(const std::string& key);
// "ScaleformMCM::SetKeybind" for MCM's, else the key.
std::string HandlerClassLabel(const HandlerClass& handlerClass);

// Writes every class's records and virtual table into the image's data;
// layout.data gets each table as "handler-class:<key>". allocate hands out
// zeroed room of the data; imageBase is what the records count from.
void PlantHandlerClasses(const ModuleAllocator& allocate, std::uintptr_t imageBase,
                         ImageLayout& layout);

// The class's virtual table as the image holds it (slot 0 first).
void* const* HandlerClassTable(const HandlerClass& handlerClass);

}  // namespace sim

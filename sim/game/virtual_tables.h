#pragma once
// The game's classes whose virtual tables live in the image's data and are
// reached by signature: their size and the slots the game's own code names.
#include <cstddef>
#include <string>

namespace sim {

struct VirtualSlotName {
  int slot;
  const char* name;
};

struct GameClass {
  const char* name;
  std::size_t slots;
  const VirtualSlotName* named;  // ends with {-1, nullptr}
  // Named slots point at a thunk in the game's code (the method has an
  // address in the image, as the game's own would); the others straight at
  // their implementation.
  bool namedThroughThunks;
};

extern const GameClass kGameClasses[];
extern const std::size_t kGameClassCount;

const GameClass* FindGameClass(const std::string& name);
// The registry name of a slot: "<Class>::<name>" or "<Class>[<slot>]".
std::string SlotFunctionName(const GameClass& gameClass, std::size_t slot);
// How an unexpected call of the slot is reported: "<Class> slot <k>", with
// the slot's name when it has one.
std::string SlotLabel(const GameClass& gameClass, std::size_t slot);
// The slot's own name, or null.
const char* SlotName(const GameClass& gameClass, std::size_t slot);

}  // namespace sim

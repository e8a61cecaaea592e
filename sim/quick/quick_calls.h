#pragma once
// The game's calls into the quick container's objects, through the virtual
// tables in the image that the plugin patched, and the objects those calls
// are made with: the input event and the player's table.
#include <cstddef>
#include <cstdint>

#include "transcript/transcript.h"

namespace sim {

// What the element's own slot 4 answers, so the hook's answer can be checked.
inline constexpr std::uint64_t kElementSlotAnswer = 0x5107;

std::uint64_t CallElementSlot(unsigned char* element);
bool CallShouldHandle(unsigned char* handler, unsigned char* event);
void CallButton(unsigned char* handler, unsigned char* event);

// An input event in the game's layout, from a scenario's description:
// "device" (keyboard, mouse, gamepad or a number), "code", "action" (press:
// value 1, held 0; hold: value 1; release: value 0), "value", "held",
// "control" (the control name, or none) and "next". The control name is a
// pooled string the event holds until it goes.
class InputEvent {
 public:
  explicit InputEvent(const Json& description);
  ~InputEvent();
  InputEvent(const InputEvent&) = delete;
  InputEvent& operator=(const InputEvent&) = delete;
  unsigned char* Block() { return reinterpret_cast<unsigned char*>(block_); }
  // The event as the transcript shows it.
  const Json& Description() const { return shown_; }

 private:
  alignas(16) std::uint64_t block_[9] = {};
  const void* control_ = nullptr;
  Json shown_;
};

// Fills the player's virtual table: slot 140 answers the scene object, the
// others report an unexpected call.
void FillPlayerTable(void** table, std::size_t slots);

}  // namespace sim

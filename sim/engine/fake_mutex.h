#pragma once
// The game runs the plugin on several threads (the HUD's, the input's). The
// simulator's accounts are plain containers, so every fake runs its body under
// one recursive mutex: its books change one thread at a time, while the
// plugin's own code between the calls runs truly in parallel.
#include <mutex>

namespace sim {

std::recursive_mutex& FakeMutex();

class FakeSerialization {
 public:
  FakeSerialization();
  ~FakeSerialization();
  FakeSerialization(const FakeSerialization&) = delete;
  FakeSerialization& operator=(const FakeSerialization&) = delete;
};

// Inside a fake: lets the other threads run fakes for a moment, as a game
// function that waits or yields half-way would. Only when this thread holds
// the mutex once (called straight from the plugin).
void LetOtherFakesRun();

}  // namespace sim

#pragma once
// Reading what the plugin hands a fake: texts with a bound, and a guard that
// keeps the simulator's exceptions out of the plugin's frames.
#include <cstddef>
#include <exception>
#include <string>

#include "engine/fake_mutex.h"
#include "engine/report.h"

namespace sim {

// Longest text a fake accepts from the plugin before it calls it unterminated.
constexpr std::size_t kGameTextLimit = 1u << 16;

// Copies a terminated text; false (reported, naming `where`) for null or one
// without a terminator within the limit.
bool ReadGameText(const char* text, std::string* out, const char* where);

// Runs a fake's body without taking the fakes' mutex (the lock fakes, which
// may wait); anything it throws becomes a fault instead of unwinding through
// the plugin.
template <class Body>
void GuardedUnserialized(const char* where, Body&& body) noexcept {
  try {
    body();
  } catch (const std::exception& e) {
    try {
      ReportFault(std::string(where) + ": the simulator failed: " + e.what());
    } catch (...) {
    }
  } catch (...) {
    try {
      ReportFault(std::string(where) + ": the simulator failed");
    } catch (...) {
    }
  }
}

// Runs a fake's body as one step of the game: the simulator's books are kept
// by one thread at a time, whichever game thread called.
template <class Body>
void Guarded(const char* where, Body&& body) noexcept {
  FakeSerialization serialized;
  GuardedUnserialized(where, static_cast<Body&&>(body));
}

}  // namespace sim

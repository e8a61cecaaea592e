/*
 * Keeps a per-thread depth beside the shared recursive mutex, so LetOtherFakesRun knows when one
 * unlock frees it.
 */
#include "engine/fake_mutex.h"

#include <thread>

namespace sim {
namespace {
thread_local int t_depth = 0;
}  // namespace

std::recursive_mutex& FakeMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

FakeSerialization::FakeSerialization() {
  FakeMutex().lock();
  ++t_depth;
}

FakeSerialization::~FakeSerialization() {
  --t_depth;
  FakeMutex().unlock();
}

void LetOtherFakesRun() {
  // At depth 2 one unlock would still leave the mutex held.
  if (t_depth != 1) return;
  FakeMutex().unlock();
  std::this_thread::yield();
  FakeMutex().lock();
}

}  // namespace sim

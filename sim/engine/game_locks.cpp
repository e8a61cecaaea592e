#include "engine/game_locks.h"

#include <cstdio>

#include "engine/report.h"
#include "engine/text.h"

namespace sim {

GameLocks& Locks() {
  static GameLocks locks;
  return locks;
}

std::string GameLocks::NameOf(const void* lock) const {
  auto it = names_.find(lock);
  if (it != names_.end()) return it->second;
  char text[40];
  std::snprintf(text, sizeof text, "the lock at %p", lock);
  return text;
}

void GameLocks::Lock(void* lock) {
  if (!lock) {
    ReportFault("SimpleLock::LockThis on a null lock");
    return;
  }
  ++depth_[lock];
}

void GameLocks::Release(void* lock) {
  auto it = depth_.find(lock);
  if (!lock || it == depth_.end() || it->second == 0) {
    ReportFault("SimpleLock::ReleaseThis on " + (lock ? NameOf(lock) : std::string("a null lock")) +
                ", which is not held");
    return;
  }
  --it->second;
}

int GameLocks::Depth(const void* lock) const {
  auto it = depth_.find(lock);
  return it == depth_.end() ? 0 : it->second;
}

std::vector<std::string> GameLocks::TakeHeld() {
  std::vector<std::string> held;
  for (auto& [lock, depth] : depth_) {
    if (depth == 0) continue;
    held.push_back(NameOf(lock) + " (depth " + std::to_string(depth) + ")");
    depth = 0;
  }
  return held;
}

void GameLocks::Reset() {
  depth_.clear();
  names_.clear();
}

void SIM_GAMECALL FakeSimpleLockLockThis(void* lock) noexcept {
  Guarded("SimpleLock::LockThis", [&] { Locks().Lock(lock); });
}

void SIM_GAMECALL FakeSimpleLockReleaseThis(void* lock) noexcept {
  Guarded("SimpleLock::ReleaseThis", [&] { Locks().Release(lock); });
}

}  // namespace sim

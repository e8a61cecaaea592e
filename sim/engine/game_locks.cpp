/*
 * Simulates the game's locks as entries in a map, all guarded by one real mutex. Lock sleeps on a
 * condition variable until the entry is free or already the caller's, and Release wakes the
 * sleepers once the depth is back at zero. Fault texts are built under the mutex, but reports and
 * observer calls come after it is let go. Entries stay in the map at depth zero after a release,
 * so a lookup must check the depth as well as the presence.
 */
#include "engine/game_locks.h"

#include <algorithm>
#include <cstdio>

#include "engine/fake_mutex.h"
#include "engine/report.h"
#include "engine/text.h"

namespace sim {

GameLocks& Locks() {
  static GameLocks locks;
  return locks;
}

void GameLocks::Name(const void* lock, const std::string& name) {
  std::lock_guard<std::mutex> guard(mutex_);
  names_[lock] = name;
}

bool GameLocks::Named(const void* lock) const {
  std::lock_guard<std::mutex> guard(mutex_);
  return names_.count(lock) != 0;
}

std::string GameLocks::NameOf(const void* lock) const {
  std::lock_guard<std::mutex> guard(mutex_);
  return NameOfLocked(lock);
}

// The caller must already hold mutex_. It is not recursive, so calling NameOf from code that holds
// it would deadlock.
std::string GameLocks::NameOfLocked(const void* lock) const {
  auto it = names_.find(lock);
  if (it != names_.end()) return it->second;
  char text[40];
  std::snprintf(text, sizeof text, "the lock at %p", lock);
  return text;
}

// Faults are reported outside the locks' own mutex, as one step of the game.
static void LockFault(const std::string& what) {
  FakeSerialization serialized;
  ReportFault(what);
}

void GameLocks::Lock(void* lock) {
  if (!lock) return LockFault("SimpleLock::LockThis on a null lock");
  std::unique_lock<std::mutex> guard(mutex_);
  const std::thread::id me = std::this_thread::get_id();
  // The entry is looked up afresh at each wake-up, because it may have been created, released or
  // erased during the wait. The owner test lets a nested take through instead of waiting for
  // itself.
  released_.wait(guard, [&] {
    auto it = locks_.find(lock);
    return it == locks_.end() || it->second.depth == 0 || it->second.owner == me;
  });
  // Creates the entry on the first use of this address; its depth then starts at 0.
  State& state = locks_[lock];
  const bool first = state.depth == 0;
  if (first) {
    state.owner = me;
    // Only a first take gets a number. Taking A, B and then A again leaves A with 1 and B with 2,
    // so A still counts as the older one.
    state.takenAt = ++takes_;
  }
  ++state.depth;
  // Copied so that it can be called after the unlock; an observer that asks for Depth or NameOf
  // would otherwise block on mutex_.
  Observer observer = observer_;
  guard.unlock();
  if (first && observer) observer(lock, true);
}

void GameLocks::Release(void* lock) {
  std::string fault;
  bool last = false;
  Observer observer = nullptr;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = locks_.find(lock);
    if (!lock || it == locks_.end() || it->second.depth == 0) {
      fault = "SimpleLock::ReleaseThis on " +
              (lock ? NameOfLocked(lock) : std::string("a null lock")) + ", which is not held";
    } else if (it->second.owner != std::this_thread::get_id()) {
      // The owner's depth stays as it was, so a release from the wrong thread does not free the
      // lock.
      fault =
          "SimpleLock::ReleaseThis on " + NameOfLocked(lock) + " by a thread that does not hold it";
    } else if (--it->second.depth == 0) {
      // The condition has already lowered the depth. Going from 2 to 1 ends there with the owner
      // kept; only going from 1 to 0 gets here.
      it->second.owner = std::thread::id();
      last = true;
      observer = observer_;
      // One condition variable serves all the locks, so waking a single thread might pick one that
      // waits for a different lock.
      released_.notify_all();
    }
  }
  if (!fault.empty()) LockFault(fault);
  if (last && observer) observer(lock, false);
}

int GameLocks::Depth(const void* lock) const {
  std::lock_guard<std::mutex> guard(mutex_);
  auto it = locks_.find(lock);
  return it == locks_.end() ? 0 : it->second.depth;
}

bool GameLocks::HeldByThisThread(const void* lock) const {
  std::lock_guard<std::mutex> guard(mutex_);
  auto it = locks_.find(lock);
  return it != locks_.end() && it->second.depth > 0 &&
         it->second.owner == std::this_thread::get_id();
}

std::vector<const void*> GameLocks::HeldByThisThread() const {
  std::lock_guard<std::mutex> guard(mutex_);
  // The take number comes first in the pair, so the sort gives the order of taking and not that of
  // the addresses.
  std::vector<std::pair<unsigned long long, const void*>> held;
  for (const auto& [lock, state] : locks_)
    if (state.depth > 0 && state.owner == std::this_thread::get_id())
      held.emplace_back(state.takenAt, lock);
  std::sort(held.begin(), held.end());
  std::vector<const void*> locks;
  for (const auto& entry : held) locks.push_back(entry.second);
  return locks;
}

// Clearing depth and owner makes a second call return nothing, and a late Release of such a lock
// is a fault. The observer is not told of these.
std::vector<std::string> GameLocks::TakeHeld() {
  std::lock_guard<std::mutex> guard(mutex_);
  std::vector<std::string> held;
  for (auto& [lock, state] : locks_) {
    if (state.depth == 0) continue;
    held.push_back(NameOfLocked(lock) + " (depth " + std::to_string(state.depth) + ")");
    state.depth = 0;
    state.owner = std::thread::id();
  }
  released_.notify_all();
  return held;
}

// The observer stays registered; only locks, names and the take counter start over.
void GameLocks::Reset() {
  std::lock_guard<std::mutex> guard(mutex_);
  locks_.clear();
  names_.clear();
  takes_ = 0;
}

void SIM_GAMECALL FakeSimpleLockLockThis(void* lock) noexcept {
  // Not serialised with the other fakes: it may wait for another thread.
  GuardedUnserialized("SimpleLock::LockThis", [&] { Locks().Lock(lock); });
}

void SIM_GAMECALL FakeSimpleLockReleaseThis(void* lock) noexcept {
  GuardedUnserialized("SimpleLock::ReleaseThis", [&] { Locks().Release(lock); });
}

}  // namespace sim

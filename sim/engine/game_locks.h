#pragma once
// The game's simple locks (SimpleLock::LockThis, SimpleLock::ReleaseThis):
// each lock has an owning thread and a depth, as the game's have. Another
// thread waits until the owner has given it back; the owner may take it again.
// Every lock the plugin takes must be given back within the event, by the
// thread that took it, and nothing may be given back that was not taken.
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/ms_abi.h"

namespace sim {

class GameLocks {
 public:
  // A readable name for the transcript ("globalMenuTableLock").
  void Name(const void* lock, const std::string& name);
  std::string NameOf(const void* lock) const;
  bool Named(const void* lock) const;

  void Lock(void* lock);
  void Release(void* lock);
  int Depth(const void* lock) const;
  bool HeldByThisThread(const void* lock) const;
  // The locks this thread holds, in the order it took them.
  std::vector<const void*> HeldByThisThread() const;
  // Told of every first take and last release, after the fact, on the
  // thread that did it (the quick container follows its locks' order).
  using Observer = void (*)(const void* lock, bool taken);
  void Observe(Observer observer) { observer_ = observer; }

  // Locks still held, by name; they are given up (reported once).
  std::vector<std::string> TakeHeld();
  void Reset();

 private:
  struct State {
    std::thread::id owner;
    int depth = 0;
    unsigned long long takenAt = 0;  // order of the first take
  };
  std::string NameOfLocked(const void* lock) const;

  mutable std::mutex mutex_;
  std::condition_variable released_;
  std::map<const void*, State> locks_;
  std::map<const void*, std::string> names_;
  unsigned long long takes_ = 0;
  Observer observer_ = nullptr;
};

GameLocks& Locks();

void SIM_GAMECALL FakeSimpleLockLockThis(void* lock) noexcept;
void SIM_GAMECALL FakeSimpleLockReleaseThis(void* lock) noexcept;

}  // namespace sim

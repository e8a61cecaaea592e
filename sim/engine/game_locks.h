#pragma once
// The game's simple locks (SimpleLock::LockThis, SimpleLock::ReleaseThis),
// with a depth per lock: every lock the plugin takes must be given back within
// the event, and nothing may be given back that was not taken.
#include <map>
#include <string>
#include <vector>

#include "engine/ms_abi.h"

namespace sim {

class GameLocks {
 public:
  // A readable name for the transcript ("globalMenuTableLock").
  void Name(const void* lock, const std::string& name) { names_[lock] = name; }
  std::string NameOf(const void* lock) const;

  void Lock(void* lock);
  void Release(void* lock);
  int Depth(const void* lock) const;
  // Locks still held, by name; their depths are reset (reported once).
  std::vector<std::string> TakeHeld();
  void Reset();

 private:
  std::map<const void*, int> depth_;
  std::map<const void*, std::string> names_;
};

GameLocks& Locks();

void SIM_GAMECALL FakeSimpleLockLockThis(void* lock) noexcept;
void SIM_GAMECALL FakeSimpleLockReleaseThis(void* lock) noexcept;

}  // namespace sim

/*
 * Puts the simulated game back into the state of a newly started process. One function looks up
 * five items by name in the last built image; the other takes such a set, replaces each null
 * address with static storage of its own, hands the result to the fakes and then resets their
 * state part by part.
 */
#include "game_process/game_world.h"

#include <memory>

#include "engine/game_globals.h"
#include "engine/game_heap.h"
#include "engine/game_locks.h"
#include "engine/player.h"
#include "engine/string_pool.h"
#include "game_process/after_event.h"
#include "image/image_layout.h"
#include "mcm/mcm.h"
#include "quick/quick_state.h"
#include "scaleform/fake_table.h"
#include "scaleform/gfx_record.h"
#include "scaleform/movie.h"
#include "scaleform/value_accounts.h"
#include "translator/game_settings.h"
#include "translator/resource_stream.h"
#include "translator/translator.h"
#include "ui/ui_state.h"

namespace sim {
namespace {

// Where the globals live until the game image supplies them.
struct OwnStorage {
  void* ui = nullptr;
  void* player = nullptr;
  alignas(16) unsigned char mainHeap[0x100] = {};
  alignas(16) unsigned char menuTableLock[8] = {};
  void* movieRootTable[kMovieRootTableSize] = {};
};

// Static, so the addresses handed to UseGlobals stay valid after StartGameWorld returns and are
// the same at every start.
OwnStorage& Own() {
  static OwnStorage storage;
  return storage;
}

}  // namespace

GameGlobals GlobalsFromImage() {
  const auto& data = CurrentImageLayout().data;
  auto find = [&](const char* name) -> void* {
    auto it = data.find(name);
    return it == data.end() ? nullptr : reinterpret_cast<void*>(it->second);
  };
  GameGlobals globals;
  // The layout gives the address of the pointer variable, not of the object it points to, hence
  // void** here and for the player.
  globals.ui = static_cast<void**>(find("g_ui"));
  globals.player = static_cast<void**>(find("g_player"));
  globals.mainHeap = find("g_mainHeap");
  globals.menuTableLock = find("globalMenuTableLock");
  globals.movieRootTable = static_cast<void* const*>(find("GFxMovieRoot"));
  return globals;
}

void StartGameWorld(const GameGlobals& globals) {
  OwnStorage& own = Own();
  // Clears what an earlier start left in the storage. The movie root table must be filled after
  // this; slots without a fake stay null.
  own = OwnStorage{};
  for (const SlotFake& fake : MovieRootSlotFakes())
    own.movieRootTable[fake.slot] = const_cast<void*>(fake.function);

  // Each member falls back by itself, so an image that has only some of the items still supplies
  // those.
  GameGlobals current;
  current.ui = globals.ui ? globals.ui : &own.ui;
  current.player = globals.player ? globals.player : &own.player;
  current.mainHeap = globals.mainHeap ? globals.mainHeap : own.mainHeap;
  current.menuTableLock = globals.menuTableLock ? globals.menuTableLock : own.menuTableLock;
  current.movieRootTable = globals.movieRootTable ? globals.movieRootTable : own.movieRootTable;
  UseGlobals(current);

  // The previous process's objects go; nothing of the plugin is called.
  Values().Reset();
  TheMovies().Reset();
  Strings().Reset();
  Heap().Reset();
  Heap().SetHeapObject(current.mainHeap);
  Locks().Reset();
  Locks().Name(current.menuTableLock, "globalMenuTableLock");
  ResetUi();
  PublishUi();
  ResetPlayer();
  PublishPlayer();
  ResetQuick();
  ResetEventChecks();
  ResetModules();
  ResetResourceStreams();
  ResetGameSettings();
  ResetTranslator();
}

}  // namespace sim

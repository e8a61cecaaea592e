// Item cards built over the simulated game, in this process: the game image
// is built and resolved as at a load, a world of items of every kind is set
// up, and BuildItemCard (or the whole crosshair enter hook) runs in the loop.
//
// allocs_per_card counts heap allocations made while the plugin's code runs
// and no simulated game function is running: every call the plugin makes into
// the game (entry-point slots, the movie root's table) goes through a guard
// that opens the simulator's allocation scope, and the world's own virtual
// functions open it themselves. It must read 0.
//
// plugin_us_per_card is the time of the plugin's code alone: the card's time
// less the time spent in the guarded game calls (the world's virtual
// functions, which are not guarded here, count as the plugin's).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "address/entry_points.h"
#include "address/entry_table.h"
#include "events/crosshair_hooks.h"
#include "events/game_reference.h"
#include "game/abi.h"
#include "game/host.h"
#include "itemcard/item_card.h"
#include "widget/gfx_value.h"
#include "widget/movie_root.h"
#include "widget/scaleform_callback.h"
// The simulator's side.
#include "engine/game_globals.h"
#include "game_process/after_event.h"
#include "game_process/build_image.h"
#include "machine/host.h"
#include "scaleform/movie.h"
#include "scaleform/value_accounts.h"
#include "scaleform/value_io.h"
#include "scenario/scenario.h"
#include "transcript/transcript.h"
#include "ui/ui_state.h"
#include "world/fake_allocation.h"
#include "world/world_api.h"

#if defined(__GLIBC__) && !defined(LW_SANITIZE) && !defined(__SANITIZE_ADDRESS__)
#define LW_COUNT_ALLOCATIONS 1
#endif

namespace {

using Clock = std::chrono::steady_clock;

bool g_counting = false;
std::uint64_t g_allocations = 0;
Clock::duration g_windowTime{};
Clock::duration g_gameTime{};
int g_gameDepth = 0;

inline void NoteAllocation() {
  if (g_counting && !sim::InFakeAllocationScope()) ++g_allocations;
}

// The plugin's call being measured: allocations outside the game are
// counted, and its time is kept.
class PluginWindow {
 public:
  PluginWindow() : begin_(Clock::now()) { g_counting = true; }
  ~PluginWindow() {
    g_counting = false;
    g_windowTime += Clock::now() - begin_;
  }

 private:
  Clock::time_point begin_;
};

// Inside a game call: its allocations and its time are the game's.
class GameCall {
 public:
  GameCall() {
    if (g_counting && g_gameDepth++ == 0) begin_ = Clock::now();
  }
  ~GameCall() {
    if (g_counting && --g_gameDepth == 0) g_gameTime += Clock::now() - begin_;
  }

 private:
  sim::FakeAllocationScope scope_;
  Clock::time_point begin_{};
};

}  // namespace

#if LW_COUNT_ALLOCATIONS
// Every allocation of the process passes here, operator new's included.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);

void* malloc(std::size_t size) noexcept {
  NoteAllocation();
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
  NoteAllocation();
  return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) noexcept {
  NoteAllocation();
  return __libc_realloc(block, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  NoteAllocation();
  return __libc_memalign(alignment, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
  NoteAllocation();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
  NoteAllocation();
  void* block = __libc_memalign(alignment, size);
  if (block == nullptr) return 12;  // ENOMEM
  *out = block;
  return 0;
}
void free(void* block) noexcept { __libc_free(block); }
}
#endif

namespace {

// ---- Guards at the boundary -------------------------------------------------

template <auto* Slot>
std::uintptr_t g_original = 0;

template <auto* Slot, class R, class... Args>
R LW_GAMECALL GuardedCall(Args... args) {
  GameCall call;
  return reinterpret_cast<R(LW_GAMECALL*)(Args...)>(g_original<Slot>)(args...);
}

template <auto* Slot, class R, class... Args>
void Guard(lw::game::FunctionSlot<R(Args...)>*) {
  g_original<Slot> = Slot->Address();
  Slot->Set(reinterpret_cast<std::uintptr_t>(&GuardedCall<Slot, R, Args...>));
}

#define LW_GUARD(slot) Guard<&slot>(&slot)

void GuardEntryPoints() {
  namespace ep = lw::ep;
  LW_GUARD(ep::BSFixedString::ctor);
  LW_GUARD(ep::BSFixedString::Release);
  LW_GUARD(ep::Heap::Allocate);
  LW_GUARD(ep::Heap::Free);
  LW_GUARD(ep::GFxValue::ObjectInterface::SetMember);
  LW_GUARD(ep::GFxValue::ObjectInterface::HasMember);
  LW_GUARD(ep::GFxValue::ObjectInterface::GetMember);
  LW_GUARD(ep::GFxValue::ObjectInterface::Invoke);
  LW_GUARD(ep::GFxValue::ObjectInterface::PushBack);
  LW_GUARD(ep::GFxValue::ObjectInterface::ReleaseManaged_Internal);
  LW_GUARD(ep::SimpleLock::LockThis);
  LW_GUARD(ep::SimpleLock::ReleaseThis);
  LW_GUARD(ep::ExtraDataList::GetExtraData);
  LW_GUARD(ep::ExtraDataList::GetExtraInstanceData);
  LW_GUARD(ep::ExtraDataList::GetCurrentHealth);
  LW_GUARD(ep::ExtraDataList::GetCharge);
  LW_GUARD(ep::ExtraDataList::GetEffectiveMod);
  LW_GUARD(ep::ExtraDataList::GetExtraEnchantmentItem);
  LW_GUARD(ep::PlayerCharacter::GetCarryWeight);
  LW_GUARD(ep::PlayerCharacter::GetInventoryWeight);
  LW_GUARD(ep::MagicItem::EffectItem::CalcDescription);
  LW_GUARD(ep::MagicItem::EffectItem::GetMagnitude);
  LW_GUARD(ep::Actor::GetItemCount);
  LW_GUARD(ep::TESForm::GetWeight);
  LW_GUARD(ep::TESForm::GetValue);
  LW_GUARD(ep::ViewCasterUpdateEventSource::GetCrosshairRefHandle);
  LW_GUARD(ep::HUDRollover::UpdateElements);
  LW_GUARD(ep::HUDRollover::ClearElements);
  LW_GUARD(ep::FavoritesManager::IsTagged);
  LW_GUARD(ep::TESDescription::Get);
  LW_GUARD(ep::TESObjectWEAP::GetShootSpeed);
  LW_GUARD(ep::TESObjectWEAP::GetAttackSpeed);
  LW_GUARD(ep::TESObjectARMO::GetFullHealth);
  LW_GUARD(ep::TESAmmo::IsJunk);
  LW_GUARD(ep::ActorValueInfo::GetDisplayName);
  LW_GUARD(ep::CalculateCRC32_64);
  LW_GUARD(ep::LookupREFRByHandle);
  LW_GUARD(ep::EvaluationConditions);
  LW_GUARD(ep::CalcMagicEffect);
  LW_GUARD(ep::GetModifiedValueName);
  LW_GUARD(ep::GetActorValueCollector);
  LW_GUARD(ep::GetChargeKW);
  LW_GUARD(ep::GeHealthtKW);
  LW_GUARD(ep::ReleaseSimpleColllector);
  LW_GUARD(ep::CollectDamageInfo);
  LW_GUARD(ep::CollectResistInfo);
  LW_GUARD(ep::GetWeaponRange);
  LW_GUARD(ep::GetWeaponAccuracy);
  LW_GUARD(ep::GetWeaponSpeedDesc);
  LW_GUARD(ep::GetStringFromHash);
  LW_GUARD(ep::CalcInstanceData);
}

// The movie root's operations the card and the hook use, by table slot.
template <std::size_t Slot>
std::uintptr_t g_originalRootEntry = 0;

template <std::size_t Slot, class R, class... Args>
R LW_GAMECALL GuardedRootCall(void* root, Args... args) {
  GameCall call;
  return reinterpret_cast<R(LW_GAMECALL*)(void*, Args...)>(g_originalRootEntry<Slot>)(root,
                                                                                      args...);
}

template <std::size_t Slot, class R, class... Args>
void GuardRootEntry(void** table) {
  g_originalRootEntry<Slot> = reinterpret_cast<std::uintptr_t>(table[Slot]);
  table[Slot] = reinterpret_cast<void*>(&GuardedRootCall<Slot, R, Args...>);
}

void GuardMovieRoot(void* root) {
  void** table = *static_cast<void***>(root);
  GuardRootEntry<44, void, void*, const char*>(table);                              // CreateString
  GuardRootEntry<46, void, void*, const char*, const void*, std::uint64_t>(table);  // CreateObject
  GuardRootEntry<47, void, void*>(table);                                           // CreateArray
  GuardRootEntry<57, bool, const char*, void*, const void*, std::uint64_t>(table);  // Invoke
}

// ---- The simulated game -----------------------------------------------------

// One item of every kind, as a scenario would declare them.
constexpr const char* kWorld = R"({
  "forms": [
    {"id": "steel", "kind": "component", "name": "Steel"},
    {"id": "screw", "kind": "component", "name": "Screw", "tagged": true},
    {"id": "junk", "kind": "misc", "value": 5, "weight": 2,
     "components": [{"component": "steel", "quantity": 2}, {"component": "screw", "quantity": 1}]},
    {"id": "ammo10", "kind": "ammo", "shortName": "10mm", "value": 1, "weight": 0.005},
    {"id": "cell", "kind": "ammo", "value": 3, "weight": 0.5, "keywords": ["charge"],
     "extra": {"charge": 0.5}},
    {"id": "longBarrel", "kind": "mod", "description": "Longer range."},
    {"id": "pistol", "kind": "weapon", "value": 100, "weight": 4, "weaponType": 9, "ammo": "ammo10",
     "damage": [{"type": 0, "value": 12.9}, {"type": 6, "value": 5}],
     "rateOfFire": 6.7, "range": 120.5, "accuracy": 70.9,
     "extra": {"instance": {"weight": 3.5}, "mod": "longBarrel"}},
    {"id": "knife", "kind": "weapon", "value": 25, "weight": 1, "weaponType": 0, "ammo": null,
     "damage": [{"type": 0, "value": 8}], "speed": 3},
    {"id": "shown", "kind": "enchantment", "effects": [
      {"magnitude": 2.5, "setting": {"av": "Strength"}},
      {"magnitude": 10, "setting": {"av": "Endurance"}}]},
    {"id": "vest", "kind": "armor", "value": 60, "weight": 8, "keywords": ["health"],
     "fullHealth": 50, "enchantment": "shown",
     "resist": [{"type": 0, "value": 10.8}, {"type": 2, "value": 25}], "extra": {"health": 37.8}},
    {"id": "medkit", "kind": "aid", "value": 50, "weight": 0.5, "description": "Stops bleeding.",
     "effects": [
      {"name": "Health", "magnitude": 25, "duration": 0, "setting": {"archetype": 31}},
      {"name": "Regen", "magnitude": 5, "duration": 10, "setting": {}},
      {"magnitude": 0, "description": "$Healing", "setting": {}}]},
    {"id": "book", "kind": "book", "value": 25, "weight": 1, "read": true},
    {"id": "note", "kind": "note", "value": 1, "weight": 0.1},
    {"id": "key", "kind": "key", "value": 0, "weight": 0, "extra": {"quest": true}}
  ],
  "references": [{"id": "pile", "base": "junk", "extra": {"count": 20}}],
  "player": {"inventoryWeight": 120.5, "carryWeight": 210, "items": {"ammo10": 36}}
})";

constexpr const char* kItems[] = {"pile",   "pistol", "knife", "vest", "medkit",
                                  "ammo10", "cell",   "book",  "note", "key"};

struct SimulatedGame {
  sim::ScenarioContext context;
  sim::Movie* hud = nullptr;
  std::string error;

  // The working folder holds the address cache file the load wrote.
  ~SimulatedGame() {
    std::error_code ignored;
    if (!context.gameDir.empty()) std::filesystem::remove_all(context.gameDir, ignored);
  }
};

bool Fail(SimulatedGame& game, std::string error) {
  game.error = std::move(error);
  return false;
}

bool StartGame(SimulatedGame& game) {
  char folder[] = "/tmp/lanternwick-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr || chdir(folder) != 0) return Fail(game, "no working folder");
  game.context.gameDir = folder;
  sim::Host().gameDir = folder;

  std::string error;
  if (!sim::MapGameImage(&game.context.image, &error)) return Fail(game, error);
  sim::Host().imageBase = game.context.image.base;
  sim::BuildGameImage(game.context, sim::Json{{"do", "start"}});

  lw::game::Host().runtimeVersion = 0x010A03D8;
  lw::game::Host().pluginName = "Lanternwick";
  lw::address::ResolveEntryPoints();
  sim::AfterLoad(game.context);
  GuardEntryPoints();

  sim::MovieOptions options;
  options.menu = "HUDMenu";
  options.mainClass = "HUDMenu";
  options.centerGroup = true;
  sim::Movie& hud = sim::TheMovies().Create(options, sim::Globals().movieRootTable);
  sim::RegisterMenu(hud, true);
  game.hud = &hud;
  GuardMovieRoot(hud.Root());

  // The widget goes into the HUD as at the game's start, so the enter call
  // reaches it.
  sim::GFxValueRecord pluginObject{};
  sim::WriteRecord(hud, &pluginObject, sim::Value::Of(hud.NewPluginObject("Lanternwick")),
                   sim::Owner::kMovie, "the object F4SE made for Lanternwick");
  lw::widget::ScaleformCallback(static_cast<lw::game::GFxMovieView*>(hud.View()),
                                reinterpret_cast<lw::game::GFxValue*>(&pluginObject));
  sim::Values().MovieRelease(&pluginObject);

  sim::SetUpWorld(sim::Json::parse(kWorld));
  if (sim::CurrentTranscript().Failed()) return Fail(game, sim::CurrentTranscript().Text());
  return true;
}

SimulatedGame& Game() {
  static SimulatedGame game;
  static const bool started = [] {
    try {
      return StartGame(game);
    } catch (const std::exception& e) {
      return Fail(game, e.what());
    }
  }();
  (void)started;
  return game;
}

// What the simulator checks after an event: nothing held, nothing broken.
// The checks also drop the releases they kept meanwhile and the transcript
// goes, so a long run does not grow them.
bool SettleGame(SimulatedGame& game, benchmark::State& state) {
  sim::CheckAfterEvent(game.context);
  const bool failed = sim::CurrentTranscript().Failed();
  if (failed) state.SkipWithError(sim::CurrentTranscript().Text().substr(0, 2000).c_str());
  sim::CurrentTranscript() = sim::Transcript();
  return !failed;
}

// The simulator keeps every object a movie ever made: runs are kept short
// enough for that to stay small.
constexpr benchmark::IterationCount kCards = 10000;
constexpr benchmark::IterationCount kSettleEvery = 500;

void StartCards() {
  g_allocations = 0;
  g_windowTime = {};
  g_gameTime = {};
}

void ReportCards(benchmark::State& state) {
  state.counters["allocs_per_card"] =
      benchmark::Counter(static_cast<double>(g_allocations), benchmark::Counter::kAvgIterations);
  const std::chrono::duration<double, std::micro> own = g_windowTime - g_gameTime;
  state.counters["plugin_us_per_card"] =
      benchmark::Counter(own.count(), benchmark::Counter::kAvgIterations);
#if !LW_COUNT_ALLOCATIONS
  state.SetLabel("allocations not counted in this build");
#endif
}

struct Item {
  void* form;
  void* extraDataList;
};

void BM_CardBuildItemCardMix(benchmark::State& state) {
  SimulatedGame& game = Game();
  if (!game.error.empty()) {
    state.SkipWithError(game.error.c_str());
    return;
  }
  std::vector<Item> items;
  for (const char* id : kItems) {
    void* reference = sim::WorldReferenceAddress(id);
    items.push_back({lw::events::BaseFormOf(reference), lw::events::ExtraDataListOf(reference)});
  }
  auto* root = static_cast<lw::widget::GFxMovieRoot*>(game.hud->Root());
  StartCards();
  std::size_t next = 0;
  for (auto _ : state) {
    const Item& item = items[next];
    next = (next + 1) % items.size();
    {
      lw::widget::ScopedValue rows;
      lw::widget::ScopedValue card;
      lw::widget::CreateArray(root, rows.Get());
      lw::widget::CreateObject(root, card.Get(), nullptr, nullptr, 0);
      {
        PluginWindow window;
        lw::itemcard::BuildItemCard(root, rows.Ptr(), card.Ptr(), item.form, item.extraDataList, 1);
      }
      benchmark::DoNotOptimize(rows.Get().data);
    }
    if (state.iterations() % kSettleEvery == 0) {
      state.PauseTiming();
      if (!SettleGame(game, state)) break;
      state.ResumeTiming();
    }
  }
  SettleGame(game, state);
  ReportCards(state);
}
BENCHMARK(BM_CardBuildItemCardMix)->Unit(benchmark::kMicrosecond)->Iterations(kCards);

void BM_CardCrosshairEnterHookMix(benchmark::State& state) {
  SimulatedGame& game = Game();
  if (!game.error.empty()) {
    state.SkipWithError(game.error.c_str());
    return;
  }
  StartCards();
  std::size_t next = 0;
  for (auto _ : state) {
    sim::AimCrosshairAt(kItems[next]);
    next = (next + 1) % std::size(kItems);
    {
      PluginWindow window;
      lw::events::CrosshairRefEnterHook(nullptr, nullptr);
    }
    if (state.iterations() % kSettleEvery == 0) {
      state.PauseTiming();
      if (!SettleGame(game, state)) break;
      state.ResumeTiming();
    }
  }
  SettleGame(game, state);
  ReportCards(state);
}
BENCHMARK(BM_CardCrosshairEnterHookMix)->Unit(benchmark::kMicrosecond)->Iterations(kCards);

}  // namespace

#include "game/rollover.h"

#include <stdexcept>

#include "engine/ms_abi.h"
#include "engine/report.h"
#include "engine/text.h"
#include "game/game_functions.h"
#include "image/image_layout.h"
#include "image/rollover_code.h"

namespace sim {
namespace {

// The game's objects as far as the rollover code touches them.
alignas(16) unsigned char g_rollover[0x400];
alignas(16) unsigned char g_target[0x100];

// Set while the simulator runs the update, so that the element functions know
// which objects they must be given.
bool g_running = false;

void CheckRollover(const char* function, void* rollover) {
  if (g_running && rollover != g_rollover)
    ReportFault(std::string(function) + " was not given the game's rollover");
}

// These are called from the rollover code in the image, which has no unwind
// information: nothing may be thrown through it.
void SIM_GAMECALL UpdateElements(void* rollover, void* target) noexcept {
  Guarded("HUDRollover::UpdateElements", [&] {
    RecordGameCall("HUDRollover::UpdateElements");
    CheckRollover("HUDRollover::UpdateElements", rollover);
    if (g_running && target != g_target)
      ReportFault("HUDRollover::UpdateElements was not given the game's target");
  });
}

std::uint64_t SIM_GAMECALL ClearElements(void* rollover) noexcept {
  Guarded("HUDRollover::ClearElements", [&] {
    RecordGameCall("HUDRollover::ClearElements");
    CheckRollover("HUDRollover::ClearElements", rollover);
  });
  return 1;
}

// Reached from the rollover update after the call that the plugin redirects:
// its arguments come from non-volatile registers of the game's code.
void SIM_GAMECALL RefreshPrompt(void* prompt, std::uint32_t flags) noexcept {
  Guarded("HUDRollover::RefreshPrompt", [&] {
    if (prompt != g_rollover + kRolloverPromptOffset || flags != 0)
      ReportFault(
          "the rollover update's registers did not survive the call to its element function");
  });
}

using RolloverUpdate = std::uint32_t(SIM_GAMECALL*)(void* rollover, void* target, bool update);

}  // namespace

void RegisterRolloverFunctions() {
  SIM_GAME_FUNCTION("HUDRollover::UpdateElements", &UpdateElements);
  SIM_GAME_FUNCTION("HUDRollover::ClearElements", &ClearElements);
  SIM_GAME_FUNCTION("HUDRollover::RefreshPrompt", &RefreshPrompt);
}

std::uintptr_t RolloverUpdateFunction() {
  std::uintptr_t function = CurrentImageLayout().rolloverUpdate;
  if (function == 0) throw std::runtime_error("the game has not started");
  return function;
}

void RunRolloverUpdate(std::uintptr_t function, bool update) {
  g_running = true;
  auto code = reinterpret_cast<RolloverUpdate>(function);
  std::uint32_t answer = code(g_rollover, g_target, update);
  g_running = false;
  if (answer != (update ? 1u : 0u))
    ReportFault("the rollover update's stack or registers did not survive its calls");
}

}  // namespace sim

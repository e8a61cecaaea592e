// Two game threads at once: the HUD thread updates the quick container while
// the input thread takes its items with the quick-use hotkey. The fakes check
// at every read and every take that the plugin holds the quick-container
// lock, and that no read meets a list half-way through a take.
#include <thread>

#include "engine/fake_mutex.h"
#include "engine/report.h"
#include "quick/quick_calls.h"
#include "quick/quick_state.h"

namespace sim {

Json RunQuickThreads(int rounds, const Json& hotkey) {
  QuickState& quick = Quick();
  if (!quick.open) throw std::runtime_error("no quick container is open (\"quick-container\")");
  InputEvent press(hotkey);
  const std::size_t entriesBefore = quick.entries.size();
  quick.takes = 0;
  quick.taken = 0;
  {
    RecordMute mute;
    quick.threaded = true;
    std::thread hud([&] {
      for (int i = 0; i < rounds; ++i) CallElementSlot(quick.element);
    });
    std::thread input([&] {
      for (int i = 0; i < rounds; ++i) CallButton(quick.handler, press.Block());
    });
    hud.join();
    input.join();
    quick.threaded = false;
  }
  SyncElementWithList();
  return Json{{"rounds", rounds},
              {"entriesBefore", entriesBefore},
              {"presses", quick.takes.load()},
              {"taken", quick.taken.load()},
              {"entriesAfter", quick.entries.size()}};
}

}  // namespace sim

/*
 * Parses the built-in scenario from a raw string on each call; its events are listed in order,
 * since the second start relies on the cache file the first leaves.
 */
#include "demo.h"

namespace sim {

Json DemoScenario() {
  return Json::parse(R"({
    "description": "A player starts the game twice: the first start finds the game's functions by signature and remembers them, the second reads them back.",
    "events": [
      {"do": "note", "text": "first start: nothing cached yet"},
      {"do": "start"},
      {"do": "show-file", "path": "Data/F4SE/Plugins/Lanternwick.mem"},
      {"do": "note", "text": "second start: everything from the cache file"},
      {"do": "start"}
    ]
  })");
}

}  // namespace sim

#include "scenario/scenario.h"

#include "engine/after_event.h"
#include "machine/files.h"
#include "machine/modules.h"
#include "transcript/capture.h"

namespace sim {

std::uint64_t ReadNumber(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) return static_cast<std::uint64_t>(value.get<std::int64_t>());
  if (value.is_string()) return std::stoull(value.get<std::string>(), nullptr, 0);
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  throw std::runtime_error("not a number: " + value.dump());
}

void EndGameProcess() {
  TheLoader().Stop();
  ReleaseBelowImage();
}

bool RunScenario(ScenarioContext& context, const Json& scenario, std::string* error) {
  const Json& events = scenario.contains("events") ? scenario["events"] : Json::array();
  if (!events.is_array()) {
    *error = "\"events\" must be an array";
    return false;
  }
  int number = 0;
  for (const Json& event : events) {
    ++number;
    if (!event.is_object() || !event.contains("do") || !event["do"].is_string()) {
      *error = "event " + std::to_string(number) + " has no \"do\"";
      return false;
    }
    std::string name = event["do"].get<std::string>();
    EventHandler handler = FindEventHandler(name);
    if (!handler) {
      *error = "event " + std::to_string(number) + ": unknown event \"" + name + "\"";
      return false;
    }
    try {
      handler(context, event);
    } catch (const std::exception& e) {
      *error = "event " + std::to_string(number) + " (" + name + "): " + e.what();
      return false;
    }
    DrainOutput();
    CheckAfterEvent(context);
  }
  EndGameProcess();
  context.blockedLogs.clear();
  return true;
}

}  // namespace sim

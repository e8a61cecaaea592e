#pragma once
// The transcript told in plain words, for a person reading the demo: one line
// per step, each item card as a small table, the settings object as a list,
// log lines as the log file shows them, and a closing line. Records without a
// telling of their own get a generic line, so new record kinds show up too.
#include <string>
#include <vector>

#include "transcript/transcript.h"

namespace sim {

std::string TellStory(const std::vector<Json>& records);

}  // namespace sim

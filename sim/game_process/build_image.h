#pragma once
// The game image's contents for one game start.
#include <string>
#include <vector>

#include "context/scenario_context.h"
#include "transcript/transcript.h"

namespace sim {

// Writes the image afresh before the plugin loads (a new game process).
void BuildGameImage(ScenarioContext& context, const Json& startEvent);
// Runs once the load is over, the way the game's own code would start running.
void AfterLoad(ScenarioContext& context);

// The game's data as the start left it, just before the plugin loads.
std::vector<unsigned char> SnapshotGameData(const GameImage& image);
// Empty when the game's code is as built for this start and its data as in
// the snapshot; otherwise where the first difference lies. Leaves the code
// readable.
std::string GameDifferenceSinceStart(const GameImage& image,
                                     const std::vector<unsigned char>& dataBefore);
// Puts the code and data back as they were before the load, so that a run
// that found them changed goes on instead of jumping into freed memory.
void RestoreGameSinceStart(const GameImage& image, const std::vector<unsigned char>& dataBefore);

}  // namespace sim

#pragma once
// The two steps F4SE drives: the query, then (if it answered true) the load.
#include <cstdint>

#include "game/f4se.h"

namespace lw::plugin {

bool Query(const game::F4SEInterface* f4se, game::PluginInfo* info);
bool Load();

// The elapsed-time arithmetic of the load: signed 64-bit, both divisions
// truncating, (end - start) / (frequency / 1000).
std::int64_t ElapsedMilliseconds(std::int64_t start, std::int64_t end, std::int64_t frequency);

// Creates every folder on the way to path's last component, at `\` and `/`.
void CreateFoldersFor(const char* path);

}  // namespace lw::plugin

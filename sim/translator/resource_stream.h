#pragma once
// The game's resource stream (BSResourceNiBinaryStream) over the game
// folder's Data: Construct opens a file by its path inside Data, IsValid and
// Read answer from it, Destroy closes it. The stream object is the caller's
// 48 bytes; the game keeps its own state in them (the position at 0x20) and
// leaves the virtual table word alone. Every stream constructed within an
// event must be destroyed within it, exactly once.
#include <string>

#include "transcript/transcript.h"

namespace sim {

// A new game process: no stream open, no file unreadable.
void ResetResourceStreams();

// The stream cannot open this file (another program holds it), as if it did
// not exist although it does. The path is inside Data, with `/` or `\`.
void MarkDataFileUnreadable(const std::string& path);

// After every event: streams left open are reported and forgotten.
void CheckStreamsAfterEvent();

void RegisterStreamFakes();

}  // namespace sim

#pragma once
// What the plugin writes, as it happens: its standard output (captured into
// the transcript rather than mixed with it) and its log files.
#include <string>
#include <vector>

namespace sim {

// Standard output goes to a capture file from here on; the transcript is
// written to the real one afterwards.
bool BeginCapture();
void EndCapture();

// Log files the plugin may write this start (the log and its fallbacks).
void WatchLogFolder(const std::string& folder);
// Deletes the log files that nobody holds open, so that whatever shows up in
// them after the start was written by the plugin.
void ResetLogFiles(const std::vector<std::string>& keep);

// Moves what was written since the last drain into the transcript: log file
// lines first, then standard output lines.
void DrainOutput();

}  // namespace sim

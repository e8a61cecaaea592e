/*
 * Redirects standard output into a temporary file at the descriptor level, and reads that file and
 * the watched logs piecemeal, passing complete lines to the current transcript. The public
 * functions share one static state. WatchLogFolder has to come before ResetLogFiles and
 * DrainOutput, which walk the list it builds. Standard output is drained only while a saved
 * descriptor exists, so the last drain has to precede EndCapture.
 */
#include "machine/capture.h"

#include <fcntl.h>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#define SIM_DUP _dup
#define SIM_DUP2 _dup2
#define SIM_FILENO _fileno
#define SIM_CLOSE _close
#else
#include <unistd.h>
#define SIM_DUP dup
#define SIM_DUP2 dup2
#define SIM_FILENO fileno
#define SIM_CLOSE close
#endif

#include <algorithm>

#include "machine/files.h"
#include "transcript/transcript.h"

namespace sim {
namespace {

struct Watched {
  std::string name;
  std::string path;
  std::size_t offset = 0;
  std::string pending;  // a line not yet ended
};

struct CaptureState {
  int savedStdout = -1;
  std::string capturePath;
  std::size_t captureOffset = 0;
  std::string pending;
  std::string logFolder;
  std::vector<Watched> logs;
};

CaptureState& State() {
  static CaptureState state;
  return state;
}

const char* const kLogNames[] = {"Lanternwick.log",  "Lanternwick.log0", "Lanternwick.log1",
                                 "Lanternwick.log2", "Lanternwick.log3", "Lanternwick.log4"};

// New complete lines of a growing file; false when it shrank (rewritten).
std::vector<std::string> NewLines(const std::string& path, std::size_t* offset,
                                  std::string* pending, bool* badEnding) {
  std::vector<std::string> lines;
  auto text = ReadFile(path);
  if (!text || text->size() <= *offset) return lines;
  // A line may arrive in two reads: with "ab" pending and "c\nde" new, the loop yields "abc" and
  // leaves "de" pending for the next call.
  std::string fresh = *pending + text->substr(*offset);
  *offset = text->size();
  std::size_t start = 0;
  for (;;) {
    std::size_t end = fresh.find('\n', start);
    if (end == std::string::npos) break;
    std::size_t stop = end;
    bool crlf = stop > start && fresh[stop - 1] == '\r';
    if (crlf) --stop;
#ifdef _WIN32
    // Windows text mode writes CRLF, so a bare LF counts as a bad ending here; the other branch
    // rejects CRLF instead.
    if (badEnding && !crlf) *badEnding = true;
#else
    if (badEnding && crlf) *badEnding = true;
#endif
    lines.push_back(fresh.substr(start, stop - start));
    start = end + 1;
  }
  *pending = fresh.substr(start);
  return lines;
}

}  // namespace

bool BeginCapture() {
  CaptureState& s = State();
  // Text buffered so far belongs to the real output, so it goes out before the descriptor is
  // switched.
  std::fflush(stdout);
  s.savedStdout = SIM_DUP(SIM_FILENO(stdout));
  std::string folder = MakeTempFolder();
  if (folder.empty() || s.savedStdout < 0) return false;
  s.capturePath = JoinPath(folder, "stdout.txt");
  std::FILE* file = std::fopen(s.capturePath.c_str(), "wb");
  if (!file) return false;
  SIM_DUP2(SIM_FILENO(file), SIM_FILENO(stdout));
  // The stdout descriptor keeps its own reference to the open file, so closing this stream does
  // not end the capture.
  std::fclose(file);
  s.captureOffset = 0;
  return true;
}

void EndCapture() {
  CaptureState& s = State();
  if (s.savedStdout < 0) return;
  // Flushed while the descriptor still points at the capture file; otherwise buffered text would
  // land in the real output.
  std::fflush(stdout);
  SIM_DUP2(s.savedStdout, SIM_FILENO(stdout));
  SIM_CLOSE(s.savedStdout);
  s.savedStdout = -1;
  std::string folder = s.capturePath.substr(0, s.capturePath.find_last_of("/\\"));
  RemoveTree(folder);
}

void WatchLogFolder(const std::string& folder) {
  CaptureState& s = State();
  s.logFolder = folder;
  s.logs.clear();
  for (const char* name : kLogNames) s.logs.push_back({name, JoinPath(folder, name), 0, {}});
}

void ResetLogFiles(const std::vector<std::string>& keep) {
  CaptureState& s = State();
  for (Watched& log : s.logs) {
    if (std::find(keep.begin(), keep.end(), log.name) == keep.end()) RemoveFile(log.path);
    auto text = ReadFile(log.path);
    // A log that is still there, kept or not removable, starts at its present size, so its old
    // text is not reported.
    log.offset = text ? text->size() : 0;
    log.pending.clear();
  }
}

void DrainOutput() {
  CaptureState& s = State();
  Transcript& transcript = CurrentTranscript();
  for (Watched& log : s.logs) {
    bool badEnding = false;
    for (const std::string& line : NewLines(log.path, &log.offset, &log.pending, &badEnding))
      transcript.Add(Json{{"log", log.name}, {"text", line}});
    if (badEnding)
      transcript.Fail(log.name + ": a line does not end with the platform's line break");
  }
  if (s.savedStdout >= 0) {
    std::fflush(stdout);
    for (const std::string& line : NewLines(s.capturePath, &s.captureOffset, &s.pending, nullptr))
      transcript.Add(Json{{"stdout", line}});
  }
}

}  // namespace sim

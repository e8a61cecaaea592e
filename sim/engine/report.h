#pragma once
// What the fake game functions tell the transcript: records of what the plugin
// did, and the broken promises they noticed (a leak, a double release, an
// unbalanced lock, a value that the movie never handed out).
#include <string>
#include <vector>

#include "transcript/transcript.h"

namespace sim {

// After whatever the plugin has logged so far, so the order is kept.
void AddRecord(Json record);

// While one exists, records are dropped (faults are not): two game threads
// running at once would write them in no fixed order.
class RecordMute {
 public:
  RecordMute();
  ~RecordMute();
  RecordMute(const RecordMute&) = delete;
  RecordMute& operator=(const RecordMute&) = delete;
};

// Recorded as {"check-failed": ...}; the run fails.
void ReportFault(const std::string& what);

// While one exists, faults are collected here instead of failing the run: the
// simulator's self-check provokes faults on purpose and looks at them.
class FaultCapture {
 public:
  FaultCapture();
  ~FaultCapture();
  FaultCapture(const FaultCapture&) = delete;
  FaultCapture& operator=(const FaultCapture&) = delete;
  std::vector<std::string> Take();

 private:
  std::vector<std::string> faults_;
  FaultCapture* outer_;
  friend void ReportFault(const std::string& what);
};

}  // namespace sim

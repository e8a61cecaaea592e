/*
 * Passes records and faults to the current transcript, unless a mute drops the record or a capture
 * collects the fault.
 */
#include "engine/report.h"

#include "machine/capture.h"

namespace sim {
namespace {
FaultCapture* g_capture = nullptr;
int g_muted = 0;
}  // namespace

RecordMute::RecordMute() { ++g_muted; }
RecordMute::~RecordMute() { --g_muted; }

void AddRecord(Json record) {
  // Drained even when muted: only the record is dropped.
  DrainOutput();
  if (g_muted) return;
  CurrentTranscript().Add(std::move(record));
}

void ReportFault(const std::string& what) {
  if (g_capture) {
    g_capture->faults_.push_back(what);
    return;
  }
  DrainOutput();
  CurrentTranscript().Fail(what);
}

// Captures form a stack through outer_, so they must end in reverse order.
FaultCapture::FaultCapture() : outer_(g_capture) { g_capture = this; }
FaultCapture::~FaultCapture() { g_capture = outer_; }

std::vector<std::string> FaultCapture::Take() {
  std::vector<std::string> taken;
  taken.swap(faults_);
  return taken;
}

}  // namespace sim

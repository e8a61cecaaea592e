#include "f4se/loader.h"
#include "machine/capture.h"
#include "transcript/transcript.h"

namespace sim {

void DeliverMessage(const std::string& sender, std::uint32_t type, std::uint32_t dataLen,
                    void* data) {
  // The list may not change while the plugin runs, but copy it anyway: a
  // listener is plugin code.
  auto listeners = TheLoader().Registered().listeners;
  for (const auto& [wanted, listener] : listeners) {
    if (!wanted.empty() && wanted != sender) continue;
    DrainOutput();
    CurrentTranscript().Add(Json{{"message", type}, {"sender", sender}});
    MessageRecord message{sender.c_str(), type, dataLen, data};
    listener(&message);
    DrainOutput();
  }
}

}  // namespace sim

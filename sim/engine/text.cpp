/*
 * Copies a text from the plugin once a terminator is found within the limit; on failure the output
 * is left untouched.
 */
#include "engine/text.h"

#include <cstring>

namespace sim {

bool ReadGameText(const char* text, std::string* out, const char* where) {
  if (!text) {
    ReportFault(std::string(where) + " was given a null text");
    return false;
  }
  // The terminator counts towards the limit, so 65535 characters are the longest text accepted.
  const void* end = std::memchr(text, 0, kGameTextLimit);
  if (!end) {
    ReportFault(std::string(where) + " was given a text without a terminator in its first " +
                std::to_string(kGameTextLimit) + " bytes");
    return false;
  }
  out->assign(text, static_cast<const char*>(end));
  return true;
}

}  // namespace sim

// The settings file as outside input: any bytes as Lanternwick.ini, read the
// way the plugin reads it, with a hotkey written into it that must be read
// back; and any bytes through the scale conversion, which must agree with the
// C library's strtof wherever their grammars agree.
#include <stdlib.h>
#include <unistd.h>

#include <sys/stat.h>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "fuzz_scratch.h"
#include "settings/float_text.h"
#include "settings/settings.h"

namespace {

// The plugin reads its file relative to the current folder, the game's.
bool EnterScratchFolder() {
  const std::string& scratch = lw_fuzz::ScratchFolder("settings");
  if (scratch.empty() || chdir(scratch.c_str()) != 0) return false;
  return mkdir("Data", 0755) == 0 && mkdir("Data/MCM", 0755) == 0 &&
         mkdir("Data/MCM/Settings", 0755) == 0;
}

void CheckAgainstStrtof(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text.resize(std::strlen(text.c_str()));  // strtof stops at the first NUL
  // Hexadecimal, infinity and NaN are strtof's extras, not numbers here.
  if (text.find_first_of("xXiInN") != std::string::npos) return;

  float mine = 0.0f;
  lw::settings::FloatTextResult result = lw::settings::TextToFloat(text.data(), text.size(), &mine);

  errno = 0;
  char* end = nullptr;
  const float theirs = std::strtof(text.c_str(), &end);
  const bool invalid = end == text.c_str();
  const bool range = !invalid && errno == ERANGE;
  // Whether a value that rounds to FLT_MIN is tiny is judged at double
  // precision here, exactly by the C library: they may differ in that sliver.
  if (std::fabs(theirs) == FLT_MIN) return;

  using lw::settings::FloatTextResult;
  FloatTextResult expected = invalid ? FloatTextResult::kInvalid
                             : range ? FloatTextResult::kOutOfRange
                                     : FloatTextResult::kOk;
  if (result != expected) {
    std::fprintf(stderr, "\"%s\": %d, strtof says %d\n", text.c_str(), static_cast<int>(result),
                 static_cast<int>(expected));
    std::abort();
  }
  if (result == FloatTextResult::kOk && std::memcmp(&mine, &theirs, sizeof mine) != 0) {
    std::fprintf(stderr, "\"%s\": %a, strtof says %a\n", text.c_str(), mine, theirs);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Before the first input moves the process to its scratch folder.
  lw_fuzz::MakePathsAbsolute(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = EnterScratchFolder();
  if (!ready) return 0;

  CheckAgainstStrtof(data, size);

  if (std::FILE* file = std::fopen("Data/MCM/Settings/Lanternwick.ini", "wb")) {
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  lw::settings::LoadSettings();
  std::int32_t hotkey = 0;
  if (size >= sizeof hotkey) std::memcpy(&hotkey, data, sizeof hotkey);
  lw::settings::WriteQuickUseHotkey(hotkey);
  lw::settings::LoadSettings();
  // The hotkey is read before the scales: one that does not convert cannot
  // keep it from being read back.
  const std::int32_t readBack = lw::settings::Settings().iQuickUseHotkey;
  if (readBack != hotkey) {
    std::fprintf(stderr, "hotkey %d written, %d read back\n", static_cast<int>(hotkey),
                 static_cast<int>(readBack));
    std::abort();
  }
  std::remove("Data/MCM/Settings/Lanternwick.ini");
  return 0;
}

// The game image base that the plugin's POSIX platform layer asks the host
// for: in this test program, one PE-like image shared by every test that goes
// through the process-wide resolver.
#include <cstdint>

#include "test_resolver_support.h"

namespace lw_test {

TestImage& ProcessImage() {
  static TestImage image(0xC0000, 0x100000);
  return image;
}

}  // namespace lw_test

extern "C" __attribute__((visibility("default"))) std::uintptr_t LanternwickHost_ImageBase() {
  return lw_test::ProcessImage().base();
}

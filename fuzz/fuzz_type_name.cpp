// Decorated type names as a type record in game memory may hold them: any
// bytes undecorate or give nothing, within the output buffer, and a success
// is always a class, struct or union name with its terminator.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "game/rtti.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the output room, so short buffers are tried too.
  const std::size_t capacity = 1 + data[0] % lw::game::kTypeNameCapacity;
  std::string_view decorated(reinterpret_cast<const char*>(data + 1), size - 1);
  char out[lw::game::kTypeNameCapacity + 1];
  out[capacity] = '\x7F';  // must survive: nothing is written past capacity
  bool ok = lw::game::UndecorateTypeName(decorated, out, capacity);
  if (out[capacity] != '\x7F') std::abort();
  if (!ok) {
    if (out[0] != '\0') std::abort();
    return 0;
  }
  std::size_t length = strnlen(out, capacity);
  if (length == capacity) std::abort();
  if (std::strncmp(out, "class ", 6) != 0 && std::strncmp(out, "struct ", 7) != 0 &&
      std::strncmp(out, "union ", 6) != 0)
    std::abort();
  return 0;
}

/*
 * Decodes UTF-8 one character at a time, collecting the bits of its lead and continuation bytes,
 * and writes one UTF-16 unit, or two from 0x10000 up.
 */
#include "translator/utf16.h"

#include <cstdint>
#include <stdexcept>

namespace sim {

std::u16string Utf16Of(const std::string& utf8) {
  std::u16string out;
  for (std::size_t i = 0; i < utf8.size();) {
    auto c = static_cast<unsigned char>(utf8[i]);
    std::uint32_t code;
    std::size_t more;
    if (c < 0x80) {
      code = c;
      more = 0;
    } else if ((c & 0xE0) == 0xC0) {
      code = c & 0x1F;
      more = 1;
    } else if ((c & 0xF0) == 0xE0) {
      code = c & 0x0F;
      more = 2;
    } else if ((c & 0xF8) == 0xF0) {
      code = c & 0x07;
      more = 3;
    } else {
      throw std::runtime_error("a text that is not UTF-8");
    }
    // The last continuation byte sits at i + more, so this keeps the loop below inside the text.
    if (more > 0 && i + more >= utf8.size()) throw std::runtime_error("a text that is not UTF-8");
    for (std::size_t k = 1; k <= more; ++k) {
      auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) throw std::runtime_error("a text that is not UTF-8");
      // The bytes E2 82 AC give 0x2, then 0x82, then 0x20AC.
      code = (code << 6) | (next & 0x3F);
    }
    i += more + 1;
    if (code >= 0x10000) {
      // For 0x1F600 the rest is 0xF600, which gives the pair D83D DE00.
      code -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (code >> 10));
      out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
  }
  return out;
}

}  // namespace sim

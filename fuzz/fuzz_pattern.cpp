// Pattern text and scan: any text parses, any scan stays inside its buffer,
// and every filtered scan finds exactly what the plain walk finds.
//
// Input: one control byte (the limit), the pattern text up to the first NUL,
// then the bytes to scan. Without a NUL the text is scanned for itself.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "address/cpu_features.h"
#include "address/pattern.h"
#include "address/scan.h"

namespace {

using lw::address::ScanMethod;
using lw::address::SignatureMatchMemo;
using lw::address::SignaturePattern;

[[noreturn]] void Disagree(const char* what) {
  std::fprintf(stderr, "fuzz_pattern: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const auto control = static_cast<std::int8_t>(data[0]);
  const char* text = reinterpret_cast<const char*>(data + 1);
  const std::size_t rest = size - 1;
  const void* nul = std::memchr(text, 0, rest);
  const std::size_t textLength =
      nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text) : rest;
  // An exactly sized copy, so that any read past the end is caught.
  std::vector<std::uint8_t> buffer;
  if (nul)
    buffer.assign(data + 1 + textLength + 1, data + size);
  else
    buffer.assign(data + 1, data + size);
  const auto region = lw::address::BufferRegion(buffer.data(), buffer.size());

  // Small limits stop early; 0 and negative ones collect everything.
  const std::int32_t limits[] = {control % 4, 1, 0};
  for (std::int32_t limit : limits) {
    SignatureMatchMemo plainMemo;
    SignaturePattern plain(text, textLength, plainMemo);
    if (plain.mask.size() != plain.length || plain.bytes.size() != plain.length)
      Disagree("bytes, mask and length differ in size");
    lw::address::ScanIn(plain, region, limit, ScanMethod::kPlain);

    std::vector<ScanMethod> methods = {ScanMethod::kFast, ScanMethod::kSse2};
    if (lw::address::CpuHasAvx2()) methods.push_back(ScanMethod::kAvx2);
    for (ScanMethod method : methods) {
      SignatureMatchMemo memo;
      SignaturePattern fast(text, textLength, memo);
      lw::address::ScanIn(fast, region, limit, method);
      if (fast.matches != plain.matches) Disagree("filtered scan differs from the plain walk");
      if (memo.Size() != plainMemo.Size()) Disagree("memo sizes differ");

      // Built again, the record is answered by the memo with what was found.
      SignaturePattern again(text, textLength, memo);
      if (again.done != !fast.matches.empty()) Disagree("memo answer and scan disagree");
      if (again.done && again.matches != fast.matches) Disagree("memo gave other addresses");
    }
  }
  return 0;
}

#include "address/scan.h"

#include <cstring>

#include "address/cpu_features.h"
#include "address/scan_fast.h"
#include "platform/platform.h"

namespace lw::address {
namespace {

// PE header fields the region is taken from.
constexpr std::uintptr_t kNtHeadersOffsetField = 0x3C;  // e_lfanew in the DOS header
constexpr std::uintptr_t kSizeOfCodeField = 0x1C;       // from the NT headers
constexpr std::uintptr_t kSizeOfImageField = 0x50;      // from the NT headers

std::uint32_t ReadU32(std::uintptr_t address) {
  std::uint32_t value;
  std::memcpy(&value, reinterpret_cast<const void*>(address), sizeof value);
  return value;
}

// Positions, counted from the region's start, whose whole pattern lies
// before readEnd.
std::size_t ValidPositions(const ScanRegion& region, std::size_t length) {
  if (region.readEnd < region.begin) return 0;
  std::uintptr_t readable = region.readEnd - region.begin;
  if (readable < length) return 0;
  std::uintptr_t fitting = readable - length + 1;
  return fitting < region.positions ? static_cast<std::size_t>(fitting) : region.positions;
}

detail::FindNextFn FinderFor(ScanMethod method) {
  // kAvx2 and kFast both take AVX2 only where the processor has it.
  if (method == ScanMethod::kSse2 || method == ScanMethod::kSsse3) return detail::FindNextSse2;
  return CpuHasAvx2() ? detail::FindNextAvx2 : detail::FindNextSse2;
}

}  // namespace

ScanRegion BufferRegion(const void* data, std::size_t size) {
  auto begin = reinterpret_cast<std::uintptr_t>(data);
  return ScanRegion{begin, size, begin + size};
}

ScanRegion ImageRegionAt(std::uintptr_t imageBase) {
  if (imageBase == 0) return ScanRegion{};
  std::uintptr_t ntHeaders = imageBase + ReadU32(imageBase + kNtHeadersOffsetField);
  std::uint32_t sizeOfCode = ReadU32(ntHeaders + kSizeOfCodeField);
  std::uint32_t sizeOfImage = ReadU32(ntHeaders + kSizeOfImageField);
  // Both ends are start positions: the region covers the headers and as many
  // bytes of the image as it declares code, plus one.
  return ScanRegion{imageBase, static_cast<std::size_t>(sizeOfCode) + 1, imageBase + sizeOfImage};
}

const ScanRegion& GameImageRegion() {
  static const ScanRegion region = ImageRegionAt(platform::ImageBase());
  return region;
}

void ScanIn(SignaturePattern& pattern, const ScanRegion& region, std::int32_t limit,
            ScanMethod method) {
  if (pattern.done) return;
  const std::size_t valid = ValidPositions(region, pattern.length);
  const auto* base = reinterpret_cast<const std::uint8_t*>(region.begin);

  // True when the limit is reached.
  auto record = [&](std::size_t k) {
    pattern.Record(region.begin + k, region.readEnd);
    return static_cast<std::int64_t>(pattern.matches.size()) == limit;
  };

  if (method == ScanMethod::kPlain) {
    // Every position, position 0 of the pattern upward, out at the first
    // literal byte that differs.
    const char* mask = pattern.mask.data();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(pattern.bytes.data());
    const std::size_t length = pattern.length;
    for (std::size_t k = 0; k < valid; ++k) {
      const std::uint8_t* p = base + k;
      std::size_t i = 0;
      while (i < length && (mask[i] == '?' || p[i] == bytes[i])) ++i;
      if (i == length && record(k)) break;
    }
  } else {
    const detail::CompiledPattern compiled(pattern);
    const detail::FindNextFn findNext = FinderFor(method);
    std::size_t k = 0;
    while (k < valid) {
      k = findNext(compiled, base, k, valid);
      if (k >= valid || record(k)) break;
      ++k;
    }
  }
  pattern.done = true;
}

void Scan(SignaturePattern& pattern, std::int32_t limit) {
  if (pattern.done) return;
  ScanIn(pattern, GameImageRegion(), limit, ScanMethod::kFast);
}

}  // namespace lw::address

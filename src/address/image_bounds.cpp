#include "address/image_bounds.h"

#include <cstring>

namespace lw::address {
namespace {

// PE header fields, from the NT headers that e_lfanew (at 0x3C) points to.
constexpr std::uintptr_t kNtHeadersOffsetField = 0x3C;
constexpr std::uintptr_t kSizeOfCodeField = 0x1C;
constexpr std::uintptr_t kBaseOfCodeField = 0x2C;
constexpr std::uintptr_t kSizeOfImageField = 0x50;
constexpr std::uintptr_t kSizeOfHeadersField = 0x54;
constexpr std::uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
// Past the DOS stub, within the first page.
constexpr std::uint32_t kMaxNtHeadersOffset = 0x1000 - 0x100;

std::uint32_t ReadU32(std::uintptr_t address) {
  std::uint32_t value;
  std::memcpy(&value, reinterpret_cast<const void*>(address), sizeof value);
  return value;
}

}  // namespace

bool ImageBounds::Contains(std::uintptr_t address, std::size_t size) const {
  return address >= begin && address < end && size <= end - address;
}

bool ImageBounds::InCode(std::uintptr_t address, std::size_t size) const {
  return Contains(address, size) && address >= codeBegin && address < codeEnd &&
         size <= codeEnd - address;
}

ImageBounds BoundsOfImage(std::uintptr_t base) {
  ImageBounds bounds;
  if (base == 0) return bounds;
  // The headers are the loader's; still, a base that holds none must not
  // send the reads below anywhere.
  const std::uint32_t ntOffset = ReadU32(base + kNtHeadersOffsetField);
  if (ntOffset < 0x40 || ntOffset > kMaxNtHeadersOffset) return bounds;
  std::uintptr_t nt = base + ntOffset;
  if (ReadU32(nt) != kPeSignature) return bounds;
  bounds.begin = base;
  bounds.end = base + ReadU32(nt + kSizeOfImageField);
  bounds.headersEnd = base + ReadU32(nt + kSizeOfHeadersField);
  bounds.codeBegin = base + ReadU32(nt + kBaseOfCodeField);
  bounds.codeEnd = bounds.codeBegin + ReadU32(nt + kSizeOfCodeField);
  if (bounds.end < bounds.begin) bounds.end = bounds.begin;  // a wrap: nothing fits
  return bounds;
}

}  // namespace lw::address

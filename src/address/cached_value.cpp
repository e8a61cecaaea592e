#include "address/cached_value.h"

#include <cstring>
#include <string>

#include "address/pattern.h"
#include "platform/platform.h"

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

// How far below the image a 32-bit call displacement reaches.
constexpr std::uintptr_t kCallReach = 0x80000000u;

std::uint32_t ReadU32(std::uintptr_t address) {
  std::uint32_t value;
  std::memcpy(&value, reinterpret_cast<const void*>(address), sizeof value);
  return value;
}

bool Executable(std::uint32_t protection) {
  switch (protection & 0xFF) {
    case platform::kPageExecute:
    case platform::kPageExecuteRead:
    case platform::kPageExecuteReadWrite:
    case 0x80:  // PAGE_EXECUTE_WRITECOPY
      return true;
    default:
      return false;
  }
}

// Committed executable memory, as the system reports it; nothing is read.
bool ExecutableMemoryAt(std::uintptr_t address) {
  platform::RegionInfo region;
  if (!platform::QueryRegion(address, &region)) return false;
  return region.state == platform::kMemCommit && Executable(region.protection);
}

bool MatchesPatternAt(const ImageBounds& bounds, std::uintptr_t address, const char* pattern) {
  std::string bytes, mask;
  ParsePattern(pattern, std::strlen(pattern), &bytes, &mask);
  if (!bounds.Contains(address, bytes.size())) return false;
  const auto* at = reinterpret_cast<const unsigned char*>(address);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (mask[i] == 'x' && at[i] != static_cast<unsigned char>(bytes[i])) return false;
  return true;
}

bool TableEntriesPointIntoCode(const ImageBounds& bounds, std::uintptr_t table,
                               std::span<const std::int32_t> slots) {
  if (table % sizeof(std::uintptr_t) != 0) return false;
  for (std::int32_t slot : slots) {
    if (slot < 0) return false;
    std::uintptr_t entry = table + sizeof(std::uintptr_t) * static_cast<std::uintptr_t>(slot);
    if (entry < table || !bounds.Contains(entry, sizeof(std::uintptr_t)) ||
        bounds.InCode(entry, sizeof(std::uintptr_t)))
      return false;
    std::uintptr_t target;
    std::memcpy(&target, reinterpret_cast<const void*>(entry), sizeof target);
    if (!bounds.InCode(target, 1)) return false;
  }
  return true;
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

CacheRule RuleFromNumbers(std::int32_t displacementOffset, std::int32_t instructionLength) {
  CacheRule rule;
  if (displacementOffset == 0)
    rule.place = CachedPlace::kCode;
  else if (displacementOffset == 1 && instructionLength == 5)
    rule.place = CachedPlace::kCallTarget;
  else
    rule.place = CachedPlace::kData;
  return rule;
}

bool FitsRule(const ImageBounds& bounds, std::uintptr_t address, const CacheRule& rule,
              const char* pattern, std::int32_t offset, std::int32_t displacementOffset) {
  if (address == 0) return false;
  for (std::uintptr_t other : rule.distinctFrom)
    if (address == other) return false;
  switch (rule.place) {
    case CachedPlace::kCode:
      if (!bounds.InCode(address, 1)) return false;
      break;
    case CachedPlace::kCallTarget:
      if (!bounds.InCode(address, 1)) {
        // Inside the image only its code will do; outside it, a stub that
        // another module put in the call's way: below the image, within a
        // call's reach, in memory that runs.
        if (address >= bounds.begin || bounds.begin - address > kCallReach) return false;
        return ExecutableMemoryAt(address);
      }
      break;
    case CachedPlace::kData:
      if (!bounds.Contains(address, 1) || address < bounds.headersEnd || bounds.InCode(address, 1))
        return false;
      break;
  }
  if (pattern && offset == 0 && displacementOffset == 0 &&
      !MatchesPatternAt(bounds, address, pattern))
    return false;
  if (!rule.tableSlots.empty() && !TableEntriesPointIntoCode(bounds, address, rule.tableSlots))
    return false;
  return true;
}

std::uintptr_t CachedAddress(const ImageBounds& bounds, std::uint32_t value, const CacheRule& rule,
                             const char* pattern, std::int32_t offset,
                             std::int32_t displacementOffset) {
  const std::uintptr_t base = bounds.begin;
  // A value of 2 GiB or more is also what an address below the base is
  // written as; that reading comes first, since nothing of the image lies
  // 2 GiB above its base.
  const std::uint64_t below = (std::uint64_t{1} << 32) - value;
  if (value >= 0x80000000u && base != 0 && base >= below) {
    std::uintptr_t signedReading = base - static_cast<std::uintptr_t>(below);
    if (FitsRule(bounds, signedReading, rule, pattern, offset, displacementOffset))
      return signedReading;
  }
  std::uintptr_t unsignedReading = base + value;
  if (base != 0 && FitsRule(bounds, unsignedReading, rule, pattern, offset, displacementOffset))
    return unsignedReading;
  return 0;
}

}  // namespace lw::address

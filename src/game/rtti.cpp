// Reading an object's type record. Every address comes from memory that may
// belong to anyone (a handler without type information has junk before its
// table), so each read is preceded by the platform's region query.
#include "game/rtti.h"

#include <cstring>

#include "platform/platform.h"

namespace lw::game {
namespace {

constexpr std::size_t kLfanewOffset = 0x3C;
constexpr std::uint32_t kMaxLfanew = 0x1000;
constexpr std::size_t kSizeOfImageOffset = 0x50;  // in the NT headers, PE32+

bool ReadableProtection(std::uint32_t protection) {
  if (protection & (platform::kPageGuard | platform::kPageNoAccess)) return false;
  switch (protection & 0xFF) {
    case platform::kPageReadOnly:
    case platform::kPageReadWrite:
    case platform::kPageWriteCopy:
    case platform::kPageExecuteRead:
    case platform::kPageExecuteReadWrite:
    case platform::kPageExecuteWriteCopy:
      return true;
    default:
      return false;
  }
}

// Reads through the region query, remembering the last readable region so
// that neighbouring reads cost one query.
class CheckedMemory {
 public:
  // How many bytes from address on, up to want, are readable without a gap.
  std::size_t ReadableBytes(std::uintptr_t address, std::size_t want) {
    std::size_t have = 0;
    while (have < want) {
      std::uintptr_t at = address + have;
      if (at < address) break;  // wrapped past the top
      if (!Covers(at) && !Query(at)) break;
      std::size_t inRegion = end_ - at;
      have += inRegion < want - have ? inRegion : want - have;
    }
    return have;
  }

  template <class T>
  bool Read(std::uintptr_t address, T* out) {
    if (ReadableBytes(address, sizeof(T)) != sizeof(T)) return false;
    std::memcpy(out, reinterpret_cast<const void*>(address), sizeof(T));
    return true;
  }

 private:
  bool Covers(std::uintptr_t at) const { return end_ != 0 && at >= begin_ && at < end_; }
  bool Query(std::uintptr_t at) {
    platform::RegionInfo region;
    if (!platform::QueryRegion(at, &region)) return false;
    if (region.state != platform::kMemCommit || !ReadableProtection(region.protection))
      return false;
    std::uintptr_t end = region.base + region.size;
    if (end <= at || region.base > at) return false;  // an answer about some other place
    begin_ = region.base;
    end_ = end;
    return true;
  }

  std::uintptr_t begin_ = 0;
  std::uintptr_t end_ = 0;
};

// The base a locator's self-offset gives must be a module's: its headers
// there. Answers the end of the image they describe, 0 when there is none.
std::uintptr_t ModuleEnd(CheckedMemory& memory, std::uintptr_t base) {
  std::uint16_t mz = 0;
  std::uint32_t lfanew = 0, signature = 0, sizeOfImage = 0;
  if (!memory.Read(base, &mz) || mz != 0x5A4D) return 0;
  if (!memory.Read(base + kLfanewOffset, &lfanew) || lfanew > kMaxLfanew) return 0;
  if (!memory.Read(base + lfanew, &signature) || signature != 0x00004550) return 0;
  if (!memory.Read(base + lfanew + kSizeOfImageOffset, &sizeOfImage)) return 0;
  const std::uintptr_t end = base + sizeOfImage;
  return end > base ? end : 0;
}

}  // namespace

bool ReadTypeName(const void* object, char* out, std::size_t capacity) noexcept {
  if (!out || capacity == 0) return false;
  out[0] = '\0';
  if (!object) return false;
  CheckedMemory memory;

  std::uintptr_t table = 0, locatorAddress = 0;
  if (!memory.Read(reinterpret_cast<std::uintptr_t>(object), &table)) return false;
  if (table < sizeof(std::uintptr_t)) return false;
  if (!memory.Read(table - sizeof(std::uintptr_t), &locatorAddress) || locatorAddress == 0)
    return false;

  CompleteObjectLocator locator;
  if (!memory.Read(locatorAddress, &locator)) return false;
  if (locator.signature != kLocatorSignatureX64) return false;
  if (locator.self < 0 || locator.typeDescriptor < 0) return false;
  const auto self = static_cast<std::uintptr_t>(locator.self);
  if (self > locatorAddress) return false;
  const std::uintptr_t base = locatorAddress - self;
  const std::uintptr_t imageEnd = ModuleEnd(memory, base);
  if (imageEnd == 0 || locatorAddress + sizeof locator > imageEnd) return false;

  // The name lies in the module's image: nothing outside it is read.
  const std::uintptr_t name =
      base + static_cast<std::uintptr_t>(locator.typeDescriptor) + kTypeDescriptorNameOffset;
  if (name < base || name >= imageEnd) return false;
  // The name with its terminator, or the longest name read plus one byte.
  char decorated[kMaxDecoratedName + 1];
  const std::size_t inImage = imageEnd - name;
  const std::size_t readable =
      memory.ReadableBytes(name, inImage < sizeof decorated ? inImage : sizeof decorated);
  if (readable == 0) return false;
  // Byte by byte up to the terminator: nothing past the name is touched,
  // whatever lies beyond it.
  const auto* source = reinterpret_cast<const char*>(name);
  std::size_t length = 0;
  while (length < readable && (decorated[length] = source[length]) != '\0') ++length;
  if (length == readable) return false;  // too long, or past the image or readable memory
  return UndecorateTypeName(std::string_view(decorated, length), out, capacity);
}

}  // namespace lw::game

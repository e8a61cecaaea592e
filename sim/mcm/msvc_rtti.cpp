/*
 * Writes MSVC type records into a module's memory, so that a reader can get from a locator to a
 * class's name and its bases. Locator() asks TypeDescriptor() for the name record and Hierarchy()
 * for the chain, and Hierarchy() in turn calls TypeDescriptor() and, for the bases, itself.
 * Descriptors and hierarchies are kept by key and shared between locators. Offsets go through
 * Relative(), which throws on what they cannot reach.
 */
#include "mcm/msvc_rtti.h"

#include <cstring>
#include <stdexcept>
#include <utility>

namespace sim {
namespace {

constexpr std::size_t kHierarchySize = 16;  // signature, attributes, count, array
constexpr std::size_t kBaseClassSize =
    28;  // descriptor, bases, mdisp, pdisp, vdisp, attributes, hierarchy
constexpr std::uint32_t kBaseHasHierarchy = 0x40;  // BCD_HASPCHD

void Put32(std::uintptr_t at, std::uint32_t value) {
  std::memcpy(reinterpret_cast<void*>(at), &value, sizeof value);
}
void Put64(std::uintptr_t at, std::uint64_t value) {
  std::memcpy(reinterpret_cast<void*>(at), &value, sizeof value);
}

}  // namespace

RttiModule::RttiModule(std::uintptr_t base, ModuleAllocator allocate, std::uintptr_t typeInfoTable)
    : base_(base), allocate_(std::move(allocate)), typeInfoTable_(typeInfoTable) {}

// The result is 0 to 0x7FFFFFFF, never negative: with base 0x140000000, address 0x140001230 gives
// 0x1230.
std::int32_t RttiModule::Relative(std::uintptr_t address) const {
  if (address < base_ || address - base_ > 0x7FFFFFFF)
    throw std::logic_error("a type record lies out of its module's reach");
  return static_cast<std::int32_t>(address - base_);
}

// The size covers the two 8-byte words, the name and its terminator: a 13-character name takes 16
// + 13 + 1 = 30 bytes.
std::uintptr_t RttiModule::TypeDescriptor(const std::string& decorated) {
  auto found = descriptors_.find(decorated);
  if (found != descriptors_.end()) return found->second;
  std::uintptr_t at = allocate_(kTypeDescriptorName + decorated.size() + 1);
  Put64(at, typeInfoTable_);
  Put64(at + 8, 0);  // the spare word the runtime caches the undecorated name in
  std::memcpy(reinterpret_cast<void*>(at + kTypeDescriptorName), decorated.c_str(),
              decorated.size() + 1);
  descriptors_[decorated] = at;
  return at;
}

// The key is the chain's tail, so two classes that share their bases share those records too. For
// the chain D, B, A from 0, count is 3 and the entries say 2, 1 and 0 bases below them.
std::uintptr_t RttiModule::Hierarchy(const std::vector<std::string>& chain, std::size_t from) {
  std::vector<std::string> key(chain.begin() + static_cast<std::ptrdiff_t>(from), chain.end());
  auto found = hierarchies_.find(key);
  if (found != hierarchies_.end()) return found->second;
  const auto count = static_cast<std::uint32_t>(key.size());
  std::uintptr_t hierarchy = allocate_(kHierarchySize);
  hierarchies_[key] = hierarchy;
  std::uintptr_t array = allocate_(4 * (count + 1));
  Put32(hierarchy + 0, 0);  // signature
  Put32(hierarchy + 4, 0);  // attributes: single, non-virtual inheritance
  Put32(hierarchy + 8, count);
  Put32(hierarchy + 12, static_cast<std::uint32_t>(Relative(array)));
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uintptr_t base = allocate_(kBaseClassSize);
    Put32(base + 0, static_cast<std::uint32_t>(Relative(TypeDescriptor(key[i]))));
    Put32(base + 4, count - 1 - i);  // bases below it
    Put32(base + 8, 0);              // mdisp
    Put32(base + 12, 0xFFFFFFFF);    // pdisp: no virtual base
    Put32(base + 16, 0);             // vdisp
    Put32(base + 20, kBaseHasHierarchy);
    // Entry 0 is the class itself and points back at this record; the others recurse on a shorter
    // tail, which ends the recursion.
    std::uintptr_t own = i == 0 ? hierarchy : Hierarchy(chain, from + i);
    Put32(base + 24, static_cast<std::uint32_t>(Relative(own)));
    Put32(array + 4 * i, static_cast<std::uint32_t>(Relative(base)));
  }
  return hierarchy;
}

// Each call writes a new locator, even for a chain seen before; only the records it points to are
// shared.
std::uintptr_t RttiModule::Locator(const std::vector<std::string>& chain) {
  if (chain.empty()) throw std::logic_error("a locator needs a class");
  std::uintptr_t locator = allocate_(kLocatorSize);
  Put32(locator + 0, 1);  // signature: image-relative offsets
  Put32(locator + 4, 0);  // the table is the complete object's own
  Put32(locator + 8, 0);
  Put32(locator + kLocatorTypeDescriptor,
        static_cast<std::uint32_t>(Relative(TypeDescriptor(chain.front()))));
  Put32(locator + kLocatorHierarchy, static_cast<std::uint32_t>(Relative(Hierarchy(chain, 0))));
  // A reader subtracts this offset from the locator's own address to get the module's base.
  Put32(locator + kLocatorSelf, static_cast<std::uint32_t>(Relative(locator)));
  return locator;
}

// Clears the first 0x200 bytes at base, which must be writable.
void WriteModuleHeaders(std::uintptr_t base, std::uint32_t size) {
  auto* at = reinterpret_cast<unsigned char*>(base);
  std::memset(at, 0, 0x200);
  at[0] = 'M';
  at[1] = 'Z';
  const std::uint32_t lfanew = 0x80;
  std::memcpy(at + 0x3C, &lfanew, 4);
  std::memcpy(at + lfanew, "PE\0\0", 4);
  const std::uint16_t machine = 0x8664, optionalMagic = 0x20B;
  std::memcpy(at + lfanew + 4, &machine, 2);
  std::memcpy(at + lfanew + 24, &optionalMagic, 2);
  std::memcpy(at + lfanew + 0x50, &size, 4);  // SizeOfImage
}

}  // namespace sim

#pragma once
// MSVC's run-time type records as the x64 compiler lays them out in a module:
// type descriptors, base class descriptors, class hierarchy descriptors and
// complete object locators, every reference an image-relative 32-bit offset
// from the module's base. The simulator's own writer, from the documented
// layouts, for the handler classes of MCM and of other plugins.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace sim {

// Room in a module's memory: size bytes, 16-aligned, zeroed.
using ModuleAllocator = std::function<std::uintptr_t(std::size_t size)>;

class RttiModule {
 public:
  // base: the module's base, to which every offset is relative. typeInfoTable:
  // what type descriptors hold as their first word (type_info's table).
  RttiModule(std::uintptr_t base, ModuleAllocator allocate, std::uintptr_t typeInfoTable);

  // The type descriptor of a decorated name (".?AVName@Ns@@"), written once.
  std::uintptr_t TypeDescriptor(const std::string& decorated);
  // A complete object locator (signature 1) of a class and its single-
  // inheritance chain of bases, most derived first.
  std::uintptr_t Locator(const std::vector<std::string>& chain);

  std::int32_t Relative(std::uintptr_t address) const;
  std::uintptr_t Base() const { return base_; }
  std::uintptr_t Allocate(std::size_t size) const { return allocate_(size); }

 private:
  // The class hierarchy descriptor of chain[from...].
  std::uintptr_t Hierarchy(const std::vector<std::string>& chain, std::size_t from);

  std::uintptr_t base_;
  ModuleAllocator allocate_;
  std::uintptr_t typeInfoTable_;
  std::map<std::string, std::uintptr_t> descriptors_;
  std::map<std::vector<std::string>, std::uintptr_t> hierarchies_;
};

// The layouts, for the simulator's own checks.
inline constexpr std::size_t kLocatorSize = 24;
inline constexpr std::size_t kLocatorTypeDescriptor = 12;
inline constexpr std::size_t kLocatorHierarchy = 16;
inline constexpr std::size_t kLocatorSelf = 20;
inline constexpr std::size_t kTypeDescriptorName = 16;

// Writes DOS and PE headers at a module's base whose SizeOfImage is size, so
// that a locator's base can be told to be a module's.
void WriteModuleHeaders(std::uintptr_t base, std::uint32_t size);

}  // namespace sim

#pragma once
// A 64 MiB image of x86-like code with every signature of the entry-point
// table and of the hook sites planted at spread offsets, each proven to be
// its pattern's first match, and the addresses each resolution must give.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "address/scan.h"

namespace bench {

class PlantedImage {
 public:
  static constexpr std::size_t kCodeSize = 64u << 20;
  static constexpr std::size_t kDataSize = 1u << 20;
  static constexpr std::uint32_t kRuntimeVersion = 0x010A03D8;

  // Builds the image; aborts with a message when the plants can't be made
  // first matches.
  explicit PlantedImage(std::uint64_t seed);
  ~PlantedImage();
  PlantedImage(const PlantedImage&) = delete;
  PlantedImage& operator=(const PlantedImage&) = delete;

  std::uintptr_t base() const { return reinterpret_cast<std::uintptr_t>(memory_); }
  const lw::address::ScanRegion& region() const { return region_; }

  // What every slot of the entry-point table must hold (table order), and
  // what each hook site resolves to.
  const std::vector<std::uintptr_t>& expectedSlots() const { return expectedSlots_; }
  const std::vector<std::uintptr_t>& expectedHooks() const { return expectedHooks_; }
  std::size_t patternCount() const { return patternCount_; }

 private:
  std::uint8_t* memory_ = nullptr;
  std::size_t mappingSize_ = 0;
  lw::address::ScanRegion region_;
  std::vector<std::uintptr_t> expectedSlots_;
  std::vector<std::uintptr_t> expectedHooks_;
  std::size_t patternCount_ = 0;
};

}  // namespace bench

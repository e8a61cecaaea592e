#pragma once
// An image of x86-64 code with signatures planted at spread offsets, each
// proven to be its pattern's first match, and the addresses each resolution
// must give. The code is the simulator's code-like filler, or real code read
// from a file (the .text of a large library, say) and repeated to the size.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "address/scan.h"

namespace bench {

// Where the code comes from: the filler, or the file LW_BENCH_CODE names.
enum class CodeSource { kFiller, kFile };

// The file's bytes; empty (with a note on stderr) when LW_BENCH_CODE is not
// set or can't be read.
const std::vector<std::uint8_t>& CodeFile();

class PlantedImage {
 public:
  static constexpr std::size_t kTableSize = 64u << 20;
  static constexpr std::size_t kDataSize = 1u << 20;
  static constexpr std::uint32_t kRuntimeVersion = 0x010A03D8;
  // The table's rows with a pattern, the hook sites, and the second hook
  // site riding on the first.
  static constexpr std::size_t kTablePatterns = 103;

  // Plants the first `patterns` signatures of the table and the hook sites
  // (all 103 make the whole table), then, past those, signatures cut out of
  // the code itself with their call and RIP-relative fields as wildcards.
  // Aborts with a message when the plants can't be made first matches.
  PlantedImage(std::uint64_t seed, CodeSource source, std::size_t codeSize = kTableSize,
               std::size_t patterns = kTablePatterns);
  ~PlantedImage();
  PlantedImage(const PlantedImage&) = delete;
  PlantedImage& operator=(const PlantedImage&) = delete;

  std::uintptr_t base() const { return reinterpret_cast<std::uintptr_t>(memory_); }
  const lw::address::ScanRegion& region() const { return region_; }

  // With the whole table: what every slot of the entry-point table must hold
  // (table order), and what each hook site resolves to.
  const std::vector<std::uintptr_t>& expectedSlots() const { return expectedSlots_; }
  const std::vector<std::uintptr_t>& expectedHooks() const { return expectedHooks_; }
  // Every planted signature's text, and where its copy starts.
  const std::vector<std::string>& patterns() const { return patterns_; }
  const std::vector<std::uintptr_t>& planted() const { return planted_; }
  std::size_t patternCount() const { return patterns_.size(); }

 private:
  std::uint8_t* memory_ = nullptr;
  std::size_t mappingSize_ = 0;
  lw::address::ScanRegion region_;
  std::vector<std::uintptr_t> expectedSlots_;
  std::vector<std::uintptr_t> expectedHooks_;
  std::vector<std::string> patterns_;
  std::vector<std::uintptr_t> planted_;
};

}  // namespace bench

#pragma once
// What one resolution works against. The plugin has one such context for the
// whole process (its image, its cache file, its memo); tests and benchmarks
// make their own, so that each can use its own image, file and memo.
#include <cstdint>

#include "address/image_bounds.h"
#include "address/pattern.h"
#include "address/resolver.h"
#include "address/scan.h"

namespace lw::address {

class CacheSession;

struct ResolverContext {
  std::uintptr_t imageBase = 0;
  std::uint32_t runtimeVersion = 0;
  const char* cachePath = nullptr;  // null: no cache file is read or written
  const char* section = nullptr;    // the cache file's section
  SignatureMatchMemo* memo = nullptr;
  const ScanRegion* region = nullptr;  // null: the game image
  // Where the image's code lies, which every site must be in; null: the
  // image's PE headers say.
  const ImageBounds* bounds = nullptr;
  // The cache file's section for this load: read once, written at most once.
  // Null: each resolution reads and writes the file itself.
  CacheSession* session = nullptr;
  ScanMethod method = ScanMethod::kFast;
  // Called, when set, the first time a resolution is about to scan: a
  // caller resolving many entries can search ahead for all of them at once
  // and leave the matches in the memo. Called once per resolution at most.
  void (*beforeScan)(void* user) = nullptr;
  void* beforeScanUser = nullptr;
};

// The memo a resolution remembers its matches in: the context's, else the
// process memo.
inline SignatureMatchMemo& MemoFor(const ResolverContext& context) {
  return context.memo ? *context.memo : SignatureMatchMemo::Process();
}

// The region a resolution scans, and where a cached site must lie: the
// context's, else the game image.
inline const ScanRegion& RegionFor(const ResolverContext& context) {
  return context.region ? *context.region : GameImageRegion();
}

// The parts of the image cached sites are held to.
inline ImageBounds BoundsFor(const ResolverContext& context) {
  return context.bounds ? *context.bounds : BoundsOfImage(context.imageBase);
}

// The plugin's own: the game image base, the runtime version, the path
// ".\Data\F4SE\Plugins\<plugin name>.mem" (none while the plugin has no name)
// and the process memo. Built on first use and kept.
const ResolverContext& ProcessResolverContext();

// Whether the resolution of this entry, given no known offsets, would scan:
// it has a pattern and the cache file does not prove where it lies (its
// site is missing, outside the code, or does not match the pattern there).
bool NeedsScan(const ResolverContext& context, const char* name, const char* pattern,
               std::int32_t offset, std::int32_t displacementOffset,
               std::int32_t instructionLength);

// ResolveAddress against a given context. A cached entry is derived again
// from its site; one whose site does not prove it is found as if it had no
// line, and counted for the load's log line.
std::uintptr_t ResolveAddressIn(const ResolverContext& context, const char* name,
                                KnownOffsets known, const char* pattern, std::int32_t offset,
                                std::int32_t displacementOffset, std::int32_t instructionLength);

}  // namespace lw::address

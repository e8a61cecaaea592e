#pragma once
// What one resolution works against. The plugin has one such context for the
// whole process (its image, its cache file, its memo); tests and benchmarks
// make their own, so that each can use its own image, file and memo.
#include <cstddef>
#include <cstdint>

#include "address/cached_value.h"
#include "address/pattern.h"
#include "address/resolver.h"
#include "address/scan.h"
#include "address/scan_batch.h"

namespace lw::address {

struct ResolverContext {
  std::uintptr_t imageBase = 0;
  std::uint32_t runtimeVersion = 0;
  const char* cachePath = nullptr;  // null: no cache file is read or written
  const char* section = nullptr;    // the cache file's section
  SignatureMatchMemo* memo = nullptr;
  const ScanRegion* region = nullptr;  // null: the game image
  // Where cached values must lie; null: the image's PE headers say.
  const ImageBounds* bounds = nullptr;
  ScanMethod method = ScanMethod::kFast;
  // Called, when set, the first time a resolution is about to scan: a
  // caller resolving many entries can search ahead for all of them at once
  // and leave the matches in the memo. Called once per resolution at most.
  void (*beforeScan)(void* user) = nullptr;
  void* beforeScanUser = nullptr;
  // Counts, when set, the signatures scanned for one by one (not found by a
  // search ahead): benchmarks hold the one pass to finding them all.
  std::size_t* scansAlone = nullptr;
  // Receives, when set, what the search ahead looked at.
  OnePassStats* onePassStats = nullptr;
};

// The memo a resolution remembers its matches in: the context's, else the
// process memo.
inline SignatureMatchMemo& MemoFor(const ResolverContext& context) {
  return context.memo ? *context.memo : SignatureMatchMemo::Process();
}

// The region a resolution scans: the context's, else the game image. Asked
// for only when about to scan, so that a warm start never computes it.
inline const ScanRegion& RegionFor(const ResolverContext& context) {
  return context.region ? *context.region : GameImageRegion();
}

// The parts of the image cached values are held to.
inline ImageBounds BoundsFor(const ResolverContext& context) {
  return context.bounds ? *context.bounds : BoundsOfImage(context.imageBase);
}

// The plugin's own: the game image base, the runtime version, the path
// ".\Data\F4SE\Plugins\<plugin name>.mem" (none while the plugin has no name)
// and the process memo. Built on first use and kept.
const ResolverContext& ProcessResolverContext();

// Whether the resolution of this entry, given no known offsets, would scan:
// it has a pattern and the cache file holds no address for it that fits.
bool NeedsScan(const ResolverContext& context, const char* name, const char* pattern,
               std::int32_t offset, std::int32_t displacementOffset,
               std::int32_t instructionLength);

// The same, for an entry whose cached value must fit the given rule.
bool NeedsScan(const ResolverContext& context, const CacheRule& rule, const char* name,
               const char* pattern, std::int32_t offset, std::int32_t displacementOffset,
               std::int32_t instructionLength);

// ResolveAddress against a given context. A cached value that does not fit
// the entry (RuleFromNumbers, unless a rule is given) is logged and the entry
// found as if it had none.
std::uintptr_t ResolveAddressIn(const ResolverContext& context, const char* name,
                                KnownOffsets known, const char* pattern, std::int32_t offset,
                                std::int32_t displacementOffset, std::int32_t instructionLength);
std::uintptr_t ResolveAddressIn(const ResolverContext& context, const CacheRule& rule,
                                const char* name, KnownOffsets known, const char* pattern,
                                std::int32_t offset, std::int32_t displacementOffset,
                                std::int32_t instructionLength);

}  // namespace lw::address

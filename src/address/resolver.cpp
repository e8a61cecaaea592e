#include "address/resolver.h"

#include <cstring>
#include <string>
#include <utility>

#include "address/cache_key.h"
#include "address/cached_value.h"
#include "address/resolve_context.h"
#include "game/host.h"
#include "log/log.h"
#include "platform/platform.h"

namespace lw::address {
namespace {

// The signed 32-bit displacement at address. The bytes are made accessible
// first; when that is refused the displacement counts as 0.
std::int32_t ReadDisplacement(std::uintptr_t address) {
  std::uint32_t oldProtection = 0;
  if (!platform::Protect(address, 4, platform::kPageExecuteReadWrite, &oldProtection)) return 0;
  std::int32_t displacement;
  std::memcpy(&displacement, reinterpret_cast<const void*>(address), sizeof displacement);
  std::uint32_t ignored = 0;
  platform::Protect(address, 4, oldProtection, &ignored);
  return displacement;
}

std::uintptr_t AddSigned(std::uintptr_t address, std::int64_t delta) {
  // Wrapping, as the processor's address arithmetic does.
  return address + static_cast<std::uintptr_t>(delta);
}

std::uintptr_t ScanFor(const ResolverContext& context, const char* pattern, std::int32_t offset,
                       std::int32_t displacementOffset, std::int32_t instructionLength) {
  SignatureMatchMemo& memo = MemoFor(context);
  SignaturePattern signature(pattern, std::strlen(pattern), memo);
  if (!signature.done && context.beforeScan) {
    context.beforeScan(context.beforeScanUser);
    signature = SignaturePattern(pattern, std::strlen(pattern), memo);
  }
  if (!signature.done) {
    if (context.scansAlone) ++*context.scansAlone;
    ScanIn(signature, RegionFor(context), 1, context.method);
  }
  if (signature.matches.empty()) throw no_result_exception();

  std::uintptr_t a = AddSigned(signature.matches.front(), offset);
  if (displacementOffset != 0) {
    std::int32_t d = ReadDisplacement(AddSigned(a, displacementOffset));
    // d + instruction length as a 32-bit sum, then sign-extended.
    auto step = static_cast<std::int32_t>(static_cast<std::uint32_t>(d) +
                                          static_cast<std::uint32_t>(instructionLength));
    a = AddSigned(a, step);
  }
  return a;
}

// Whether the cache file is read and written under this key.
bool UsesCache(const ResolverContext& context, const std::string& key) {
  return context.cachePath != nullptr && context.section != nullptr && !key.empty();
}

// The offset the cache file holds under key; 0 when it holds none or nothing
// is cached.
std::uint32_t CachedOffset(const ResolverContext& context, const std::string& key) {
  if (!UsesCache(context, key)) return 0;
  return platform::ProfileReadInt(context.section, key.c_str(), 0, context.cachePath);
}

// Writes the line only when the file's text for the key differs from what
// it would hold: an unchanged file is never rewritten, so a crash during a
// start can't cut it.
void WriteBack(const ResolverContext& context, const std::string& key, const std::string& value) {
  char stored[32] = {};
  platform::ProfileReadString(context.section, key.c_str(), "", stored, sizeof stored,
                              context.cachePath);
  if (value == stored) return;
  platform::ProfileWriteString(context.section, key.c_str(), value.c_str(), context.cachePath);
}

}  // namespace

const char* no_result_exception::what() const noexcept {
  return "Can't find memory signatures, failed to patch...";
}

const ResolverContext& ProcessResolverContext() {
  const game::HostState& host = game::Host();
  // Built on the first call; the context points into the two strings.
  static const std::string section = CacheSection(host.runtimeVersion);
  static const std::string cachePath =
      host.pluginName ? std::string(".\\Data\\F4SE\\Plugins\\") + host.pluginName + ".mem" : "";
  static const ResolverContext context = [&] {
    ResolverContext c;
    c.imageBase = platform::ImageBase();
    c.runtimeVersion = host.runtimeVersion;
    c.cachePath = cachePath.empty() ? nullptr : cachePath.c_str();
    c.section = section.c_str();
    c.memo = &SignatureMatchMemo::Process();
    return c;
  }();
  return context;
}

bool NeedsScan(const ResolverContext& context, const char* name, const char* pattern,
               std::int32_t offset, std::int32_t displacementOffset,
               std::int32_t instructionLength) {
  return NeedsScan(context, RuleFromNumbers(displacementOffset, instructionLength), name, pattern,
                   offset, displacementOffset, instructionLength);
}

bool NeedsScan(const ResolverContext& context, const CacheRule& rule, const char* name,
               const char* pattern, std::int32_t offset, std::int32_t displacementOffset,
               std::int32_t instructionLength) {
  if (!pattern) return false;
  const std::string key = CacheKey(name, pattern, offset, displacementOffset, instructionLength);
  const std::uint32_t cached = CachedOffset(context, key);
  return cached == 0 ||
         CachedAddress(BoundsFor(context), cached, rule, pattern, offset, displacementOffset) == 0;
}

std::uintptr_t ResolveAddressIn(const ResolverContext& context, const char* name,
                                KnownOffsets known, const char* pattern, std::int32_t offset,
                                std::int32_t displacementOffset, std::int32_t instructionLength) {
  return ResolveAddressIn(context, RuleFromNumbers(displacementOffset, instructionLength), name,
                          std::move(known), pattern, offset, displacementOffset, instructionLength);
}

std::uintptr_t ResolveAddressIn(const ResolverContext& context, const CacheRule& rule,
                                const char* name, KnownOffsets known, const char* pattern,
                                std::int32_t offset, std::int32_t displacementOffset,
                                std::int32_t instructionLength) {
  // Ours to consume: gone before we return, on every path.
  KnownOffsets owned = std::move(known);

  const std::string key = CacheKey(name, pattern, offset, displacementOffset, instructionLength);
  const bool useCache = UsesCache(context, key);

  std::uintptr_t result = 0;
  if (auto it = owned.find(context.runtimeVersion); it != owned.end()) {
    result = context.imageBase + static_cast<std::uintptr_t>(it->second);
  } else {
    const std::uint32_t cached = CachedOffset(context, key);
    if (cached != 0) {
      // A line that does not fit the entry is a hand edit, a torn write or
      // another build's: the entry is found as on a first start instead.
      result = CachedAddress(BoundsFor(context), cached, rule, pattern, offset, displacementOffset);
      if (result == 0)
        LogMessage("address cache: %s=0x%08X does not fit that entry, finding it again",
                   key.c_str(), static_cast<unsigned>(cached));
    }
    if (result == 0 && pattern) {
      result = ScanFor(context, pattern, offset, displacementOffset, instructionLength);
    }
  }
  if (result == 0) throw no_result_exception();

  if (useCache) WriteBack(context, key, CacheValue(result, context.imageBase));
  return result;
}

std::uintptr_t ResolveAddress(const char* name, KnownOffsets known, const char* pattern,
                              std::int32_t offset, std::int32_t displacementOffset,
                              std::int32_t instructionLength) {
  return ResolveAddressIn(ProcessResolverContext(), name, std::move(known), pattern, offset,
                          displacementOffset, instructionLength);
}

}  // namespace lw::address

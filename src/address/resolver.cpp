#include "address/resolver.h"

#include <cstring>
#include <string>
#include <utility>

#include "address/cache_key.h"
#include "address/resolve_context.h"
#include "game/host.h"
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
  if (!pattern) return false;
  const std::string key = CacheKey(name, pattern, offset, displacementOffset, instructionLength);
  return CachedOffset(context, key) == 0;
}

std::uintptr_t ResolveAddressIn(const ResolverContext& context, const char* name,
                                KnownOffsets known, const char* pattern, std::int32_t offset,
                                std::int32_t displacementOffset, std::int32_t instructionLength) {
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
      // Used as it stands: the bytes there are not examined.
      result = context.imageBase + cached;
    } else if (pattern) {
      result = ScanFor(context, pattern, offset, displacementOffset, instructionLength);
    }
  }
  if (result == 0) throw no_result_exception();

  if (useCache) {
    platform::ProfileWriteString(context.section, key.c_str(),
                                 CacheValue(result, context.imageBase).c_str(), context.cachePath);
  }
  return result;
}

std::uintptr_t ResolveAddress(const char* name, KnownOffsets known, const char* pattern,
                              std::int32_t offset, std::int32_t displacementOffset,
                              std::int32_t instructionLength) {
  return ResolveAddressIn(ProcessResolverContext(), name, std::move(known), pattern, offset,
                          displacementOffset, instructionLength);
}

}  // namespace lw::address

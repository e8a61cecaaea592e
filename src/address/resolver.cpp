#include "address/resolver.h"

#include <cstring>
#include <string>
#include <utility>

#include "address/cache_key.h"
#include "address/cache_session.h"
#include "address/resolve_context.h"
#include "game/host.h"
#include "log/log.h"
#include "platform/platform.h"
#include "platform/profile_number.h"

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

// Whether the size bytes at address lie in [begin, end).
bool Inside(std::uintptr_t address, std::size_t size, std::uintptr_t begin, std::uintptr_t end) {
  return address >= begin && end >= address && end - address >= size;
}

// What an entry whose pattern matched at site stands for: site + offset, and
// when there is a displacement, the place it leads to. The scan and the warm
// start both read it here. `matched` bytes from the site were just read by
// the match test, and the scan may read any byte of its region: a
// displacement among those is read as it is (the protection change could
// only make readable what is readable already), one elsewhere through the
// protection change. On Linux that change reads the process's memory map
// twice, most of a cold start's time outside the scan.
std::uintptr_t FollowFrom(const ScanRegion& region, std::uintptr_t site, std::size_t matched,
                          std::int32_t offset, std::int32_t displacementOffset,
                          std::int32_t instructionLength) {
  std::uintptr_t a = AddSigned(site, offset);
  if (displacementOffset == 0) return a;
  const std::uintptr_t at = AddSigned(a, displacementOffset);
  std::int32_t d = 0;
  if (Inside(at, sizeof d, site, site + matched) ||
      Inside(at, sizeof d, region.begin, region.readEnd))
    std::memcpy(&d, reinterpret_cast<const void*>(at), sizeof d);
  else
    d = ReadDisplacement(at);
  // d + instruction length as a 32-bit sum, then sign-extended.
  auto step = static_cast<std::int32_t>(static_cast<std::uint32_t>(d) +
                                        static_cast<std::uint32_t>(instructionLength));
  return AddSigned(a, step);
}

// An entry whose address is where its pattern matches keeps its site in its
// own line; every other entry has a line of its own for it.
bool IsOwnSite(std::int32_t offset, std::int32_t displacementOffset) {
  return offset == 0 && displacementOffset == 0;
}

struct Found {
  std::uintptr_t address = 0;
  std::uintptr_t site = 0;
};

Found ScanFor(const ResolverContext& context, const char* pattern, std::int32_t offset,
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

  Found found;
  found.site = signature.matches.front();
  // The match test has just read the pattern's bytes there.
  found.address = FollowFrom(RegionFor(context), found.site, signature.length, offset,
                             displacementOffset, instructionLength);
  return found;
}

// The site the cache holds for an entry, when it is one the scan could have
// found: inside the scanned region and the image's code, with the pattern
// matching there. 0 otherwise.
std::uintptr_t ProvenSite(const ResolverContext& context, const CacheSession& session,
                          const std::string& key, const char* pattern, std::int32_t offset,
                          std::int32_t displacementOffset, std::size_t* matched) {
  const std::string* text =
      IsOwnSite(offset, displacementOffset) ? session.Find(key) : session.Find(SiteKey(key));
  if (!text) return 0;
  const std::uint32_t value = platform::ProfileNumber(*text);
  if (value == 0) return 0;
  const std::uintptr_t site = context.imageBase + value;

  std::string bytes, mask;
  ParsePattern(pattern, std::strlen(pattern), &bytes, &mask);
  const ScanRegion& region = RegionFor(context);
  if (site < region.begin || site - region.begin >= region.positions) return 0;
  if (region.readEnd < site || bytes.size() > region.readEnd - site) return 0;
  if (!BoundsFor(context).InCode(site, 1)) return 0;
  const auto* at = reinterpret_cast<const unsigned char*>(site);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (mask[i] == 'x' && at[i] != static_cast<unsigned char>(bytes[i])) return 0;
  *matched = bytes.size();
  return site;
}

// Whether the cache held anything for the entry: a line worth naming when
// it did not prove itself.
bool HadLine(const CacheSession& session, const std::string& key, std::int32_t offset,
             std::int32_t displacementOffset) {
  const std::string* value = session.Find(key);
  if (value && platform::ProfileNumber(*value) != 0) return true;
  return !IsOwnSite(offset, displacementOffset) && session.Find(SiteKey(key)) != nullptr;
}

std::uintptr_t ResolveWith(const ResolverContext& context, CacheSession& session, const char* name,
                           KnownOffsets known, const char* pattern, std::int32_t offset,
                           std::int32_t displacementOffset, std::int32_t instructionLength) {
  // Ours to consume: gone before we return, on every path.
  KnownOffsets owned = std::move(known);

  const std::string key = CacheKey(name, pattern, offset, displacementOffset, instructionLength);
  const bool useCache = session.Enabled() && !key.empty();

  Found found;
  bool proven = false;
  if (auto it = owned.find(context.runtimeVersion); it != owned.end()) {
    found.address = context.imageBase + static_cast<std::uintptr_t>(it->second);
  } else if (pattern) {
    std::size_t matched = 0;
    if (useCache) {
      found.site = ProvenSite(context, session, key, pattern, offset, displacementOffset, &matched);
    }
    if (found.site != 0) {
      // Whatever the entry's own line says: its site proves the address.
      proven = true;
      found.address = FollowFrom(RegionFor(context), found.site, matched, offset,
                                 displacementOffset, instructionLength);
    } else {
      if (useCache && HadLine(session, key, offset, displacementOffset))
        session.NoteFoundAgain(key);
      found = ScanFor(context, pattern, offset, displacementOffset, instructionLength);
    }
  }
  if (found.address == 0) throw no_result_exception();

  if (useCache) {
    const std::string value = CacheValue(found.address, context.imageBase);
    if (proven) {
      const std::string* stored = session.Find(key);
      if (!stored || *stored != value) session.NoteCorrected(key);
    }
    if (pattern && !IsOwnSite(offset, displacementOffset)) {
      const std::string siteKey = SiteKey(key);
      session.Set(key, value, {}, siteKey);
      session.Set(siteKey, CacheValue(found.site, context.imageBase), key);
    } else {
      session.Set(key, value);
    }
  }
  return found.address;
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
  if (!context.session || !context.session->Enabled()) return true;
  const std::string key = CacheKey(name, pattern, offset, displacementOffset, instructionLength);
  std::size_t matched = 0;
  return ProvenSite(context, *context.session, key, pattern, offset, displacementOffset,
                    &matched) == 0;
}

std::uintptr_t ResolveAddressIn(const ResolverContext& context, const char* name,
                                KnownOffsets known, const char* pattern, std::int32_t offset,
                                std::int32_t displacementOffset, std::int32_t instructionLength) {
  if (context.session)
    return ResolveWith(context, *context.session, name, std::move(known), pattern, offset,
                       displacementOffset, instructionLength);
  // On its own: one read of the section, and one write when it changed.
  CacheSession session(context);
  std::uintptr_t result = 0;
  try {
    result = ResolveWith(context, session, name, std::move(known), pattern, offset,
                         displacementOffset, instructionLength);
  } catch (...) {
    session.Finish();
    throw;
  }
  session.Finish();
  return result;
}

std::uintptr_t ResolveAddress(const char* name, KnownOffsets known, const char* pattern,
                              std::int32_t offset, std::int32_t displacementOffset,
                              std::int32_t instructionLength) {
  return ResolveAddressIn(ProcessResolverContext(), name, std::move(known), pattern, offset,
                          displacementOffset, instructionLength);
}

}  // namespace lw::address

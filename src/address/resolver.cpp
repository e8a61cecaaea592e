#include "address/resolver.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "address/cache_key.h"
#include "address/cache_session.h"
#include "address/parsed_pattern.h"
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
  Found found;
  // A match this process found before answers at once, as the record's own
  // check of the memo would.
  ParsedPattern scratch;
  const ParsedPattern& parsed = ParsedPatternOf(pattern, &scratch);
  if (const std::uintptr_t remembered = FirstRememberedMatch(memo, parsed)) {
    found.site = remembered;
    found.address = FollowFrom(RegionFor(context), found.site, parsed.Length(), offset,
                               displacementOffset, instructionLength);
    return found;
  }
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

  found.site = signature.matches.front();
  // The match test has just read the pattern's bytes there.
  found.address = FollowFrom(RegionFor(context), found.site, signature.length, offset,
                             displacementOffset, instructionLength);
  return found;
}

// An entry's two keys: its own, and its site line's (the same text and the
// suffix), side by side in one buffer and each hashed once.
class EntryKeys {
 public:
  EntryKeys(const char* name, const char* pattern, std::int32_t offset,
            std::int32_t displacementOffset, std::int32_t instructionLength) {
    std::string sigKey;
    if (!name) sigKey = CacheKey(name, pattern, offset, displacementOffset, instructionLength);
    const std::string_view own = name ? std::string_view(name) : std::string_view(sigKey);
    const std::size_t length = own.size() + kSiteSuffix.size();
    // Every name of the tables fits the buffer: no allocation per entry.
    char* text = inline_;
    if (length > sizeof inline_) {
      long_.resize(length);
      text = long_.data();
    }
    std::memcpy(text, own.data(), own.size());
    std::memcpy(text + own.size(), kSiteSuffix.data(), kSiteSuffix.size());
    key = CacheSession::KeyOf(std::string_view(text, own.size()));
    site = CacheSession::KeyOf(std::string_view(text, length));
  }
  // The two keys point into the object, which must stay where it is.
  EntryKeys(const EntryKeys&) = delete;
  EntryKeys& operator=(const EntryKeys&) = delete;

  CacheSession::Key key;
  CacheSession::Key site;

 private:
  char inline_[96];
  std::string long_;
};

// The site the cache holds for an entry, when it is one the scan could have
// found: inside the scanned region and the image's code, with the pattern
// matching there. 0 otherwise.
std::uintptr_t ProvenSite(const ResolverContext& context, const CacheSession& session,
                          const EntryKeys& keys, const char* pattern, std::int32_t offset,
                          std::int32_t displacementOffset, std::size_t* matched) {
  const std::optional<std::string_view> text =
      session.Find(IsOwnSite(offset, displacementOffset) ? keys.key : keys.site);
  if (!text) return 0;
  const std::uint32_t value = platform::ProfileNumber(*text);
  if (value == 0) return 0;
  const std::uintptr_t site = context.imageBase + value;

  ParsedPattern scratch;
  const ParsedPattern& parsed = ParsedPatternOf(pattern, &scratch);
  const std::size_t length = parsed.Length();
  const ScanRegion& region = RegionFor(context);
  if (site < region.begin || site - region.begin >= region.positions) return 0;
  if (region.readEnd < site || length > region.readEnd - site) return 0;
  if (!BoundsFor(context).InCode(site, 1)) return 0;
  if (!parsed.MatchesAt(reinterpret_cast<const std::uint8_t*>(site))) return 0;
  *matched = length;
  return site;
}

// Whether the cache held anything for the entry: a line worth naming when
// it did not prove itself.
bool HadLine(const CacheSession& session, const EntryKeys& keys, std::int32_t offset,
             std::int32_t displacementOffset) {
  const std::optional<std::string_view> value = session.Find(keys.key);
  if (value && platform::ProfileNumber(*value) != 0) return true;
  return !IsOwnSite(offset, displacementOffset) && session.Find(keys.site).has_value();
}

std::uintptr_t ResolveWith(const ResolverContext& context, CacheSession& session, const char* name,
                           KnownOffsets known, const char* pattern, std::int32_t offset,
                           std::int32_t displacementOffset, std::int32_t instructionLength) {
  // Ours to consume: gone before we return, on every path.
  KnownOffsets owned = std::move(known);

  const EntryKeys keys(name, pattern, offset, displacementOffset, instructionLength);
  const bool useCache = session.Enabled() && !keys.key.text.empty();

  Found found;
  bool proven = false;
  if (auto it = owned.find(context.runtimeVersion); it != owned.end()) {
    found.address = context.imageBase + static_cast<std::uintptr_t>(it->second);
  } else if (pattern) {
    std::size_t matched = 0;
    if (useCache) {
      found.site =
          ProvenSite(context, session, keys, pattern, offset, displacementOffset, &matched);
    }
    if (found.site != 0) {
      // Whatever the entry's own line says: its site proves the address.
      proven = true;
      found.address = FollowFrom(RegionFor(context), found.site, matched, offset,
                                 displacementOffset, instructionLength);
    } else {
      if (useCache && HadLine(session, keys, offset, displacementOffset))
        session.NoteFoundAgain(keys.key.text);
      found = ScanFor(context, pattern, offset, displacementOffset, instructionLength);
    }
  }
  if (found.address == 0) throw no_result_exception();

  if (useCache) {
    const std::string value = CacheValue(found.address, context.imageBase);
    if (proven) {
      const std::optional<std::string_view> stored = session.Find(keys.key);
      if (!stored || *stored != value) session.NoteCorrected(keys.key.text);
    }
    if (pattern && !IsOwnSite(offset, displacementOffset)) {
      session.Set(keys.key, value, {}, keys.site);
      session.Set(keys.site, CacheValue(found.site, context.imageBase), keys.key);
    } else {
      session.Set(keys.key, value);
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
  const EntryKeys keys(name, pattern, offset, displacementOffset, instructionLength);
  std::size_t matched = 0;
  return ProvenSite(context, *context.session, keys, pattern, offset, displacementOffset,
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

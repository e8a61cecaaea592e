#include "address/cache_session.h"

#include <array>
#include <cstring>

#include "address/resolve_context.h"
#include "log/log.h"
#include "platform/platform.h"

namespace lw::address {
namespace {

// The section of a right file is a few kilobytes; a bigger one is read whole
// all the same, up to a bound no cache file reaches.
constexpr std::uint32_t kFirstBufferSize = 16u << 10;
constexpr std::uint32_t kLastBufferSize = 16u << 20;
// Room, beyond the lines read, for the lines a load adds (every entry and
// its site) and the values it sets, so that a cold start grows nothing.
constexpr std::size_t kLinesAdded = 256;
constexpr std::size_t kTextAdded = kLinesAdded * 64;

std::string_view Trim(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Each byte with A-Z made lower case, by table: the hash of every key looked
// up goes through it.
constexpr auto kLower = [] {
  std::array<unsigned char, 256> table{};
  for (unsigned c = 0; c < 256; ++c)
    table[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return table;
}();

// Eight bytes at once with A-Z made lower case: bit 7 of each byte of `upper`
// is set where the byte is one of A-Z, and becomes bit 5 (0x20).
std::uint64_t LowerEight(std::uint64_t x) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  const std::uint64_t low = x & (0x7F * kOnes);
  const std::uint64_t fromA = low + (0x80 - 'A') * kOnes;
  const std::uint64_t pastZ = low + (0x80 - 'Z' - 1) * kOnes;
  const std::uint64_t upper = fromA & ~pastZ & ~x & (0x80 * kOnes);
  return x | (upper >> 2);
}

// Keys match without regard to case, so the hash ignores it too. Every key
// read and looked up goes through here: eight bytes a step.
std::size_t KeyHash(std::string_view key) {
  std::uint64_t h = 0xcbf29ce484222325ull ^ key.size();
  std::size_t i = 0;
  for (; i + 8 <= key.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, key.data() + i, sizeof word);
    h = (h ^ LowerEight(word)) * 0x100000001b3ull;
    h ^= h >> 29;
  }
  for (; i < key.size(); ++i)
    h = (h ^ kLower[static_cast<unsigned char>(key[i])]) * 0x100000001b3ull;
  // The index takes the low bits: mix the high ones down.
  h ^= h >> 32;
  h *= 0xd6e8feb86659fd93ull;
  h ^= h >> 32;
  return static_cast<std::size_t>(h);
}

bool SameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Mostly spelt alike: one compare then.
  if (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0) return true;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (kLower[static_cast<unsigned char>(a[i])] != kLower[static_cast<unsigned char>(b[i])])
      return false;
  return true;
}

void LogTally(const char* what, unsigned count, const std::string& first) {
  if (count == 0) return;
  LogMessage("address cache: %s: %u (first: %s)", what, count, first.c_str());
}

}  // namespace

std::string SiteKey(std::string_view key) {
  std::string site(key);
  site += kSiteSuffix;
  return site;
}

CacheSession::CacheSession(const ResolverContext& context)
    : path_(context.cachePath), section_(context.section) {
  if (!Enabled()) return;
  // Read straight into the text the lines then point into.
  std::uint32_t size = kFirstBufferSize;
  std::uint32_t got = 0;
  for (;;) {
    text_.reserve(size + kTextAdded);
    text_.resize(size);
    got = platform::ProfileReadSection(section_, text_.data(), size, path_);
    // size - 2: the list did not fit.
    if (got + 2 < size || size >= kLastBufferSize) break;
    size *= 4;
  }
  if (got >= size) got = size - 1;
  text_.resize(got);

  // Lines first, then the index, sized once for them and what a load adds.
  lines_.reserve(text_.size() / 16 + kLinesAdded);
  for (std::size_t at = 0; at < text_.size() && text_[at] != '\0';) {
    const std::size_t end = text_.find('\0', at);
    const std::string_view line(text_.data() + at,
                                (end == std::string::npos ? text_.size() : end) - at);
    at += line.size() + 1;
    const std::size_t equals = line.find('=');
    const std::string_view key = Trim(line.substr(0, equals));
    const bool hasEquals = equals != std::string_view::npos;
    const std::string_view value = hasEquals ? Trim(line.substr(equals + 1)) : std::string_view{};
    Line parsed;
    parsed.keyAt = static_cast<std::uint32_t>(key.data() - text_.data());
    parsed.keyLength = static_cast<std::uint32_t>(key.size());
    parsed.valueAt = hasEquals ? static_cast<std::uint32_t>(value.data() - text_.data()) : 0;
    parsed.valueLength = static_cast<std::uint32_t>(value.size());
    parsed.hasEquals = hasEquals;
    parsed.hash = KeyHash(key);
    parsed.previous = tail_;
    const auto index = static_cast<std::uint32_t>(lines_.size());
    lines_.push_back(parsed);
    if (tail_ != kNone)
      lines_[tail_].next = index;
    else
      head_ = index;
    tail_ = index;
  }
  std::size_t slots = 16;
  while (slots < 2 * (lines_.size() + kLinesAdded)) slots *= 2;
  firstLine_.assign(slots, 0);
  for (std::uint32_t index = 0; index < lines_.size(); ++index) {
    const Line& line = lines_[index];
    if (FirstLine(Key{KeyText(line), line.hash}) == kNone) Index(index);
  }
}

CacheSession::Key CacheSession::KeyOf(std::string_view text) { return Key{text, KeyHash(text)}; }

std::uint32_t CacheSession::Keep(std::string_view text) {
  const auto at = static_cast<std::uint32_t>(text_.size());
  text_.append(text);
  return at;
}

std::uint32_t CacheSession::FirstLine(const Key& key) const {
  if (firstLine_.empty()) return kNone;
  const std::size_t mask = firstLine_.size() - 1;
  for (std::size_t slot = key.hash & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t held = firstLine_[slot];
    if (held == 0) return kNone;
    const Line& line = lines_[held - 1];
    if (line.hash == key.hash && SameKey(KeyText(line), key.text)) return held - 1;
  }
}

void CacheSession::Index(std::uint32_t line) {
  // At most half full, so that a probe always ends at a free slot soon.
  if (2 * (lines_.size() + 1) > firstLine_.size()) GrowIndex();
  const std::size_t mask = firstLine_.size() - 1;
  std::size_t slot = lines_[line].hash & mask;
  while (firstLine_[slot] != 0) slot = (slot + 1) & mask;
  firstLine_[slot] = line + 1;
}

void CacheSession::GrowIndex() {
  std::vector<std::uint32_t> old = std::move(firstLine_);
  firstLine_.assign(old.empty() ? 16 : old.size() * 2, 0);
  const std::size_t mask = firstLine_.size() - 1;
  for (std::uint32_t held : old) {
    if (held == 0) continue;
    std::size_t slot = lines_[held - 1].hash & mask;
    while (firstLine_[slot] != 0) slot = (slot + 1) & mask;
    firstLine_[slot] = held;
  }
}

void CacheSession::AddLine(const Key& key, std::string_view value, std::uint32_t before) {
  Line added;
  added.keyAt = Keep(key.text);
  added.keyLength = static_cast<std::uint32_t>(key.text.size());
  added.valueAt = Keep(value);
  added.valueLength = static_cast<std::uint32_t>(value.size());
  added.hash = key.hash;
  const auto index = static_cast<std::uint32_t>(lines_.size());
  added.next = before;
  added.previous = before == kNone ? tail_ : lines_[before].previous;
  lines_.push_back(added);
  if (added.previous != kNone)
    lines_[added.previous].next = index;
  else
    head_ = index;
  if (before != kNone)
    lines_[before].previous = index;
  else
    tail_ = index;
  Index(index);
}

std::optional<std::string_view> CacheSession::Find(const Key& key) const {
  const std::uint32_t line = FirstLine(key);
  if (line == kNone || !lines_[line].hasEquals) return std::nullopt;
  return ValueOf(lines_[line]);
}

void CacheSession::Set(const Key& key, std::string_view value, const Key& after,
                       const Key& before) {
  if (!Enabled()) return;
  if (const std::uint32_t found = FirstLine(key); found != kNone) {
    Line& line = lines_[found];
    if (line.hasEquals && ValueOf(line) == value) return;
    line.valueAt = Keep(value);
    line.valueLength = static_cast<std::uint32_t>(value.size());
    line.hasEquals = true;
    changed_ = true;
    return;
  }
  std::uint32_t at = kNone;
  if (!after.text.empty())
    if (const std::uint32_t line = FirstLine(after); line != kNone) at = lines_[line].next;
  if (at == kNone && !before.text.empty()) at = FirstLine(before);
  AddLine(key, value, at);
  changed_ = true;
}

void CacheSession::NoteFoundAgain(std::string_view key) {
  if (foundAgain_.count++ == 0) foundAgain_.first = key;
}

void CacheSession::NoteCorrected(std::string_view key) {
  if (corrected_.count++ == 0) corrected_.first = key;
}

void CacheSession::Finish() noexcept {
  if (finished_) return;
  finished_ = true;
  try {
    LogTally("entries found again, their lines did not prove them", foundAgain_.count,
             foundAgain_.first);
    LogTally("entries corrected from their sites", corrected_.count, corrected_.first);
    if (!changed_ || !Enabled()) return;
    std::string text;
    text.reserve(text_.size() + 2 * lines_.size() + 1);
    for (std::uint32_t at = head_; at != kNone; at = lines_[at].next) {
      const Line& line = lines_[at];
      text += KeyText(line);
      if (line.hasEquals) text.append("=").append(ValueOf(line));
      text.push_back('\0');
    }
    text.push_back('\0');
    // Its result is not looked at: a file that can't be written costs the
    // next start a scan, nothing more.
    platform::ProfileWriteSection(section_, text.data(), path_);
  } catch (...) {
    // Out of memory while writing the cache: the next start scans.
  }
}

}  // namespace lw::address

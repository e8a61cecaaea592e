#include "address/cache_session.h"

#include <cstring>
#include <iterator>
#include <memory>

#include "address/resolve_context.h"
#include "log/log.h"
#include "platform/platform.h"

namespace lw::address {
namespace {

// The section of a right file is a few kilobytes; a bigger one is read whole
// all the same, up to a bound no cache file reaches.
constexpr std::uint32_t kFirstBufferSize = 64u << 10;
constexpr std::uint32_t kLastBufferSize = 16u << 20;

std::string_view Trim(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

void LogTally(const char* what, unsigned count, const std::string& first) {
  if (count == 0) return;
  LogMessage("address cache: %s: %u (first: %s)", what, count, first.c_str());
}

}  // namespace

std::size_t CacheSession::KeyHash::operator()(std::string_view key) const noexcept {
  std::size_t h = 0xcbf29ce484222325ull;
  for (char c : key) h = (h ^ static_cast<unsigned char>(LowerAscii(c))) * 0x100000001b3ull;
  return h;
}

bool CacheSession::KeyEqual::operator()(std::string_view a, std::string_view b) const noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

std::string SiteKey(std::string_view key) {
  std::string site(key);
  site += "@site";
  return site;
}

CacheSession::CacheSession(const ResolverContext& context)
    : path_(context.cachePath), section_(context.section) {
  if (!Enabled()) return;
  std::uint32_t size = kFirstBufferSize;
  std::unique_ptr<char[]> buffer;
  std::uint32_t got = 0;
  for (;;) {
    buffer = std::make_unique<char[]>(size);
    got = platform::ProfileReadSection(section_, buffer.get(), size, path_);
    // size - 2: the list did not fit.
    if (got + 2 < size || size >= kLastBufferSize) break;
    size *= 4;
  }
  if (got >= size) got = size - 1;
  for (std::uint32_t at = 0; at < got && buffer[at] != '\0';) {
    std::string_view line(buffer.get() + at, strnlen(buffer.get() + at, got - at));
    at += static_cast<std::uint32_t>(line.size()) + 1;
    Line parsed;
    const std::size_t equals = line.find('=');
    parsed.hasEquals = equals != std::string_view::npos;
    parsed.key = Trim(line.substr(0, equals));
    if (parsed.hasEquals) parsed.value = Trim(line.substr(equals + 1));
    lines_.push_back(std::move(parsed));
    firstLine_.emplace(lines_.back().key, std::prev(lines_.end()));
  }
}

const std::string* CacheSession::Find(std::string_view key) const {
  auto it = firstLine_.find(key);
  if (it == firstLine_.end() || !it->second->hasEquals) return nullptr;
  return &it->second->value;
}

void CacheSession::Set(std::string_view key, const std::string& value, std::string_view after,
                       std::string_view before) {
  if (!Enabled()) return;
  if (auto it = firstLine_.find(key); it != firstLine_.end()) {
    Line& line = *it->second;
    if (line.hasEquals && line.value == value) return;
    line.value = value;
    line.hasEquals = true;
    changed_ = true;
    return;
  }
  auto at = lines_.end();
  if (!after.empty())
    if (auto it = firstLine_.find(after); it != firstLine_.end()) at = std::next(it->second);
  if (at == lines_.end() && !before.empty())
    if (auto it = firstLine_.find(before); it != firstLine_.end()) at = it->second;
  auto added = lines_.insert(at, Line{std::string(key), value});
  firstLine_.emplace(added->key, added);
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
    for (const Line& line : lines_) {
      text += line.key;
      if (line.hasEquals) text.append("=").append(line.value);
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

#pragma once
// The runtime's section of the address cache file for one load: read with
// one call, every entry answered from that text, and written back with one
// call when a line changed. What did not prove itself is named in one log
// line per load, however many entries it was.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lw::address {

struct ResolverContext;

// The key of the line that holds where an entry's pattern matched, beside
// the entry's own line. No entry name holds an '@'.
inline constexpr std::string_view kSiteSuffix = "@site";
std::string SiteKey(std::string_view key);

// A key of the section with its hash (keys match without regard to case),
// for a caller that looks the same key up more than once.
struct SectionKey {
  std::string_view text;
  std::size_t hash = 0;
};

class CacheSession {
 public:
  // Reads the context's section; with no file named, nothing is read or written.
  explicit CacheSession(const ResolverContext& context);
  CacheSession(const CacheSession&) = delete;
  CacheSession& operator=(const CacheSession&) = delete;

  using Key = SectionKey;
  static Key KeyOf(std::string_view text);

  bool Enabled() const { return path_ != nullptr && section_ != nullptr; }
  // The trimmed value of the key's first line (keys without regard to case),
  // as the profile reader would find it; none when the section has none.
  // Valid until the next Set.
  std::optional<std::string_view> Find(const Key& key) const;
  std::optional<std::string_view> Find(std::string_view key) const { return Find(KeyOf(key)); }
  // Sets the key's first line to value. A new key goes right after the line
  // of `after`, or right before the line of `before`, when the section has
  // one; else at the end.
  void Set(const Key& key, std::string_view value, const Key& after = {}, const Key& before = {});
  void Set(std::string_view key, std::string_view value) { Set(KeyOf(key), value); }

  // An entry that had a line but had to be found by the scan.
  void NoteFoundAgain(std::string_view key);
  // An entry whose line was rewritten from what its site proved.
  void NoteCorrected(std::string_view key);

  // Logs the two kinds of entries, one line each when there were any, and
  // writes the section once when a line changed. Does it once; later calls
  // do nothing.
  void Finish() noexcept;

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  // Keys and values are ranges of text_; lines are linked in file order, so
  // that a line put between two others leaves every other where it is.
  struct Line {
    std::uint32_t keyAt = 0;
    std::uint32_t keyLength = 0;
    std::uint32_t valueAt = 0;
    std::uint32_t valueLength = 0;
    std::uint32_t previous = kNone;
    std::uint32_t next = kNone;
    std::size_t hash = 0;
    bool hasEquals = true;
  };
  struct Tally {
    unsigned count = 0;
    std::string first;
  };

  std::string_view KeyText(const Line& line) const {
    return {text_.data() + line.keyAt, line.keyLength};
  }
  std::string_view ValueOf(const Line& line) const {
    return {text_.data() + line.valueAt, line.valueLength};
  }
  std::uint32_t Keep(std::string_view text);
  // The first line of the key (keys without regard to case), or kNone.
  std::uint32_t FirstLine(const Key& key) const;
  // Adds a line, linked before `before` (kNone: at the end), as its key's
  // first line.
  void AddLine(const Key& key, std::string_view value, std::uint32_t before);
  void Index(std::uint32_t line);
  void GrowIndex();

  const char* path_ = nullptr;
  const char* section_ = nullptr;
  std::string text_;
  std::vector<Line> lines_;
  std::uint32_t head_ = kNone;
  std::uint32_t tail_ = kNone;
  // Open addressing, a power of two at most half full: line + 1 of each
  // key's first line, 0 for a free slot.
  std::vector<std::uint32_t> firstLine_;
  bool changed_ = false;
  bool finished_ = false;
  Tally foundAgain_;
  Tally corrected_;
};

}  // namespace lw::address

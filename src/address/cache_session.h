#pragma once
// The runtime's section of the address cache file for one load: read with
// one call, every entry answered from that text, and written back with one
// call when a line changed. What did not prove itself is named in one log
// line per load, however many entries it was.
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

namespace lw::address {

struct ResolverContext;

// The key of the line that holds where an entry's pattern matched, beside
// the entry's own line. No entry name holds an '@'.
std::string SiteKey(std::string_view key);

class CacheSession {
 public:
  // Reads the context's section; with no file named, nothing is read or written.
  explicit CacheSession(const ResolverContext& context);
  CacheSession(const CacheSession&) = delete;
  CacheSession& operator=(const CacheSession&) = delete;

  bool Enabled() const { return path_ != nullptr && section_ != nullptr; }
  // The trimmed value of the key's first line (keys without regard to case),
  // as the profile reader would find it; null when the section has none.
  const std::string* Find(std::string_view key) const;
  // Sets the key's first line to value. A new key goes right after the line
  // of `after`, or right before the line of `before`, when the section has
  // one; else at the end.
  void Set(std::string_view key, const std::string& value, std::string_view after = {},
           std::string_view before = {});

  // An entry that had a line but had to be found by the scan.
  void NoteFoundAgain(std::string_view key);
  // An entry whose line was rewritten from what its site proved.
  void NoteCorrected(std::string_view key);

  // Logs the two kinds of entries, one line each when there were any, and
  // writes the section once when a line changed. Does it once; later calls
  // do nothing.
  void Finish() noexcept;

 private:
  struct Line {
    std::string key;
    std::string value;
    bool hasEquals = true;
  };
  struct Tally {
    unsigned count = 0;
    std::string first;
  };

  // Keys matched without regard to case, looked up without a copy.
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept;
  };
  struct KeyEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept;
  };

  const char* path_ = nullptr;
  const char* section_ = nullptr;
  // In file order; a line put between two others leaves every other where it is.
  std::list<Line> lines_;
  std::unordered_map<std::string, std::list<Line>::iterator, KeyHash, KeyEqual> firstLine_;
  bool changed_ = false;
  bool finished_ = false;
  Tally foundAgain_;
  Tally corrected_;
};

}  // namespace lw::address

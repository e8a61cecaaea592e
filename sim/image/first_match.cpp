/*
 * Finds the lowest match of each of many masked patterns in a single pass over memory. The
 * constructor groups the patterns by the positions of their first three literal bytes and sorts
 * each group's pattern indices into hash buckets. Walk then tries start positions in ascending
 * order, and Candidate tests the patterns in the matching buckets, first by eight-byte prefix and
 * then in full. A pattern counts as done at its first hit, and the walk ends early once none
 * remain.
 */
#include "image/first_match.h"

#include <cstddef>
#include <cstring>

namespace sim {
namespace {

// Patterns bucketed by a hash of three of their literal bytes, at the same
// three positions for every pattern of the group, so that one look-up per
// start position rules out nearly all of them.
struct Group {
  std::size_t i0 = 0;
  std::size_t i1 = 0;
  std::size_t i2 = 0;
  std::vector<std::uint32_t> start;    // 65537 bucket bounds into ids
  std::vector<std::uint8_t> nonEmpty;  // 65536: the bucket has a pattern
  std::vector<std::uint32_t> ids;
};

// The first eight positions of a pattern as one masked 64-bit compare, which
// rejects nearly every candidate before the byte-by-byte test.
struct Prefix {
  std::uint64_t mask = 0;
  std::uint64_t value = 0;
  std::size_t size = 0;  // the whole pattern's
  bool found = false;
};

// Wildcards leave zero in both mask and value, so the compare ignores them: "48 ? 8B" gives mask
// 0xFF00FF and value 0x8B0048.
Prefix MakePrefix(const PatternBytes& pattern) {
  Prefix prefix;
  prefix.size = pattern.size();
  for (std::size_t i = 0; i < pattern.size() && i < 8; ++i) {
    if (!pattern.literal[i]) continue;
    prefix.mask |= std::uint64_t{0xFF} << (8 * i);
    prefix.value |= std::uint64_t{pattern.bytes[i]} << (8 * i);
  }
  return prefix;
}

// Little-endian whatever the host, and never past `end`.
std::uint64_t Load64(const std::uint8_t* at, std::uintptr_t end) {
  auto p = reinterpret_cast<std::uintptr_t>(at);
  std::uint64_t word = 0;
  if (p + 8 <= end) {
    unsigned char bytes[8];
    std::memcpy(bytes, at, 8);
    for (int i = 0; i < 8; ++i) word |= std::uint64_t{bytes[i]} << (8 * i);
    return word;
  }
  // Bytes past the end stay zero and can pass for literal zeros, so a prefix hit here still needs
  // the caller's size test.
  for (std::size_t i = 0; p + i < end && i < 8; ++i) word |= std::uint64_t{at[i]} << (8 * i);
  return word;
}

Group NewGroup(std::size_t i0, std::size_t i1, std::size_t i2) {
  Group group;
  group.i0 = i0;
  group.i1 = i1;
  group.i2 = i2;
  group.start.assign(65537, 0);
  group.nonEmpty.assign(65536, 0);
  return group;
}

// Counts n from 0 and answers pattern.size() when the pattern has too few literals.
std::size_t NthLiteral(const PatternBytes& pattern, std::size_t n) {
  for (std::size_t i = 0; i < pattern.size(); ++i)
    if (pattern.literal[i] && n-- == 0) return i;
  return pattern.size();
}

class Scanner {
 public:
  Scanner(const std::vector<const PatternBytes*>& patterns, std::uintptr_t first,
          std::uintptr_t readEnd)
      : patterns_(patterns), readEnd_(readEnd), found_(patterns.size(), 0) {
    for (std::size_t k = 0; k < patterns.size(); ++k) {
      const PatternBytes& pattern = *patterns[k];
      prefixes_.push_back(MakePrefix(pattern));
      if (pattern.size() > longest_) longest_ = pattern.size();
      std::size_t i0 = NthLiteral(pattern, 0);
      if (i0 == pattern.size()) {
        // Nothing literal: it matches wherever it fits.
        if (first + pattern.size() <= readEnd) found_[k] = first;
        continue;
      }
      std::size_t i1 = NthLiteral(pattern, 1);
      // A pattern with one or two literals repeats its last position, which keeps i0 <= i1 <= i2;
      // the bound test in Candidate relies on i2 being the furthest.
      if (i1 == pattern.size()) i1 = i0;
      std::size_t i2 = NthLiteral(pattern, 2);
      if (i2 == pattern.size()) i2 = i1;
      std::size_t g = 0;
      while (g < groups_.size() &&
             !(groups_[g].i0 == i0 && groups_[g].i1 == i1 && groups_[g].i2 == i2))
        ++g;
      if (g == groups_.size()) groups_.push_back(NewGroup(i0, i1, i2));
      std::size_t key = Hash(pattern.bytes[i0], pattern.bytes[i1], pattern.bytes[i2]);
      members_.push_back({k, g, key});
      // Counted one slot up, so that the running sum below turns counts into bounds: two patterns
      // in bucket 0 and one in bucket 1 give 0, 2, 3.
      ++groups_[g].start[key + 1];
      ++remaining_;
    }
    for (Group& group : groups_) {
      for (std::size_t key = 0; key < 65536; ++key) {
        // Read before the sum reaches this slot; afterwards it would be nonzero for every bucket
        // behind the first filled one.
        group.nonEmpty[key] = group.start[key + 1] != 0;
        group.start[key + 1] += group.start[key];
      }
      group.ids.resize(group.start[65536]);
    }
    // Write cursors, copied so that filling ids leaves the bucket bounds intact.
    std::vector<std::vector<std::uint32_t>> next(groups_.size());
    for (std::size_t g = 0; g < groups_.size(); ++g) next[g] = groups_[g].start;
    for (const Member& m : members_)
      groups_[m.group].ids[next[m.group][m.key]++] = static_cast<std::uint32_t>(m.pattern);
  }

  void Walk(std::uintptr_t first, std::uintptr_t last) {
    if (remaining_ == 0 || first > last) return;
    // Where every pattern fits before the end, no position needs a bound test.
    std::uintptr_t inside = readEnd_ > longest_ ? readEnd_ - longest_ : 0;
    std::uintptr_t p = first;
    for (; remaining_ > 0 && p <= last && p < inside; ++p) {
      const auto* at = reinterpret_cast<const std::uint8_t*>(p);
      std::uint8_t any = 0;
      for (const Group& group : groups_) any |= group.nonEmpty[Key(group, at)];
      if (any) Candidate(p, at);
    }
    for (; remaining_ > 0 && p <= last; ++p) {
      const auto* at = reinterpret_cast<const std::uint8_t*>(p);
      Candidate(p, at);
      // Leaving before the increment keeps p from wrapping to 0 when last is the highest address.
      if (p == last) break;
    }
  }

  std::vector<std::uintptr_t> Found() const { return found_; }

 private:
  struct Member {
    std::size_t pattern;
    std::size_t group;
    std::size_t key;
  };

  static std::size_t Hash(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    std::uint32_t v = (std::uint32_t{a} << 16) | (std::uint32_t{b} << 8) | c;
    // The product wraps at 32 bits and its top 16 are kept, so a key is always below 65536.
    // Colliding patterns share a bucket and cost only an extra compare.
    return (v * 2654435761u) >> 16;
  }
  static std::size_t Key(const Group& group, const std::uint8_t* at) {
    return Hash(at[group.i0], at[group.i1], at[group.i2]);
  }

  void Candidate(std::uintptr_t p, const std::uint8_t* at) {
    const std::uint64_t word = Load64(at, readEnd_);
    Prefix* prefixes = prefixes_.data();
    for (const Group& group : groups_) {
      // Key reads up to i2, and a pattern of this group is longer than i2, so none could fit here
      // anyway.
      if (p + group.i2 >= readEnd_) continue;
      std::size_t key = Key(group, at);
      const std::uint32_t* ids = group.ids.data();
      for (std::uint32_t j = group.start[key], end = group.start[key + 1]; j < end; ++j) {
        Prefix& prefix = prefixes[ids[j]];
        // Found patterns stay in their buckets and are skipped, so the first hit, the lowest
        // address, is kept.
        if ((word & prefix.mask) != prefix.value || prefix.found) continue;
        // The size test must come first, since MatchesAt has no bound of its own.
        if (p + prefix.size > readEnd_ || !patterns_[ids[j]]->MatchesAt(at)) continue;
        prefix.found = true;
        found_[ids[j]] = p;
        --remaining_;
      }
    }
  }

  const std::vector<const PatternBytes*>& patterns_;
  std::uintptr_t readEnd_;
  std::vector<std::uintptr_t> found_;
  std::vector<Prefix> prefixes_;
  std::vector<Group> groups_;
  std::vector<Member> members_;
  // Patterns with a literal that are still unfound; those of wildcards alone are settled in the
  // constructor.
  std::size_t remaining_ = 0;
  std::size_t longest_ = 0;
};

}  // namespace

std::vector<std::uintptr_t> FirstMatches(const std::vector<const PatternBytes*>& patterns,
                                         std::uintptr_t first, std::uintptr_t last,
                                         std::uintptr_t readEnd) {
  // Needed before the Scanner is built: its constructor would report first for a pattern of
  // wildcards even in an empty range.
  if (first > last) return std::vector<std::uintptr_t>(patterns.size(), 0);
  Scanner scanner(patterns, first, readEnd);
  scanner.Walk(first, last);
  return scanner.Found();
}

}  // namespace sim

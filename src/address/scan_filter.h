#pragma once
// Internal to the one-pass search: the vectorised filter that rejects most
// positions before any signature is looked at. Each signature is anchored on
// two adjacent literal bytes; a position passes when the two bytes there may
// be one of the anchors.
//
// The anchors are spread over up to eight buckets, each holding exact sets
// of first and second bytes (a 256-bit set per byte, looked up with two
// byte shuffles), so a position passes when, for some bucket, its first
// byte is in the bucket's first set and the next byte in its second: 32
// positions at a time with AVX2, 16 with SSSE3. With SSE2 alone there is no
// byte shuffle: the anchors' first bytes are then drawn from a cover of
// bytes rare in x86-64 code, compared one by one.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lw::address::detail {

class CodeShares;

// A signature's candidate anchors: every pair of adjacent literal bytes, as
// (offset of the first, first | second << 8).
struct AnchorChoice {
  std::vector<std::uint32_t> offsets;
  std::vector<std::uint16_t> keys;
};

enum class FilterKind {
  kBuckets,    // with AVX2, else with SSSE3, else a position at a time
  kBuckets16,  // the same, never with AVX2
  kCover,      // SSE2
};

// Which FilterKind this processor runs best: buckets need SSSE3.
FilterKind BestFilterKind();

class PairFilter {
 public:
  static constexpr int kMaxBuckets = 8;

  // Picks one anchor per signature (the index into its choice), the rarest
  // by the shares given, and builds the filter over them. Every choice must
  // hold at least one pair.
  PairFilter(FilterKind kind, const std::vector<AnchorChoice>& choices, const CodeShares& shares);

  FilterKind kind() const { return kind_; }
  // The chosen anchor of each signature, an index into its choice.
  const std::vector<std::size_t>& chosen() const { return chosen_; }

  // Writes to out, ascending, the positions q in [from, to) whose bytes q and
  // q + 1 may be an anchor, and answers where it stopped: at `to` less what
  // is left for a block (fewer than 32 positions), or earlier once out has
  // fewer than 32 free entries. Reads base[from .. to]; the caller looks at
  // the positions after the answer one by one. *count receives the number
  // written.
  std::size_t Find(const std::uint8_t* base, std::size_t from, std::size_t to, std::size_t* out,
                   std::size_t capacity, std::size_t* count) const;

  // Whether the bytes first, second pass, as Find would decide.
  bool Passes(std::uint8_t first, std::uint8_t second) const;

 private:
  FilterKind kind_;
  std::vector<std::size_t> chosen_;
  int buckets_ = 0;
  // Bucket tables, per bucket and byte of the pair: entry (x & 15) has bit
  // (x >> 4) & 7 set when x is in the set; `low` for x below 0x80, `high`
  // for the rest. Each 16-byte table is stored twice, for both 128-bit lanes.
  struct Lane32 {
    std::uint8_t v[32];
  };
  std::vector<Lane32> low_;   // [bucket * 2 + byte]
  std::vector<Lane32> high_;  // [bucket * 2 + byte]
  // The cover: the anchors' first bytes.
  std::vector<std::uint8_t> cover_;
  bool coverSet_[256] = {};
};

}  // namespace lw::address::detail

#pragma once
// Internal to the one-pass search: the vectorised filter that rejects most
// positions before any signature is looked at. Each signature is anchored on
// two adjacent literal bytes; a position passes when the two bytes there are
// one of the anchors.
//
// Two stages. The first spreads the anchors over up to sixteen buckets, one
// or two groups of eight (one bit of a byte each), and keeps per bucket the
// low and the high nibbles of its first bytes and of its second bytes, and
// two mixed nibbles of its pairs (the first byte's low with the second's
// high, the first's high with the second's low, each xored): six byte
// shuffles per 32 positions and group look up all its buckets at once,
// whatever their number, and a position goes on when some bucket holds all
// six of its nibbles (32 positions at a time with AVX2; 16 with SSSE3, which
// leaves out the mixed pair). The mixed pair keeps a bucket from letting
// through every pairing of its first and second bytes. With AVX-512 (VBMI)
// the tables have 64 entries, looked up by six bits: the low six and the
// high six of either byte, and the low six of each byte xored with the high
// six of the other; six permutes per 64 positions and group. With SSE2 alone
// there is no byte shuffle: the anchors' first bytes are then drawn from a
// cover of bytes rare in the code, compared one by one. The second stage is
// exact: a bitmap of the anchors' pairs, 8 KiB, looked up for each
// position the first let through.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "address/scan_batch.h"

namespace lw::address::detail {

class CodeShares;

// A signature's candidate anchors: every pair of adjacent literal bytes, as
// (offset of the first, first | second << 8).
struct AnchorChoice {
  std::vector<std::uint32_t> offsets;
  std::vector<std::uint16_t> keys;
};

enum class FilterKind {
  kBuckets64,  // 64 positions at a time with AVX-512 (BW and VBMI), else kBuckets
  kBuckets,    // with AVX2, else with SSSE3, else a position at a time
  kBuckets16,  // the same, never with AVX2
  kCover,      // SSE2
};

// Which FilterKind this processor runs best: buckets need SSSE3.
FilterKind BestFilterKind();

class PairFilter {
 public:
  static constexpr int kBuckets = 16;
  // Nibble tables per group of eight buckets (see nibbles_).
  static constexpr int kTables = 6;

  // Picks one anchor per signature (the index into its choice) and builds the
  // filter over them: each signature takes the pair and bucket that add the
  // least work by the shares given (positions let through the first stage,
  // and positions holding the pair itself). Every choice must hold at least
  // one pair.
  PairFilter(FilterKind kind, const std::vector<AnchorChoice>& choices, const CodeShares& shares);

  // Sets the second stage's form. The first stage is run over the samples
  // of the code: kChosen batches when it lets through enough of them that
  // most blocks would hold a position, and batched (chosen or asked for)
  // writes two positions per block whatever it holds when blocks usually
  // hold one or two, four when more.
  void ChooseSecondStage(SecondStage use,
                         const std::vector<std::pair<const std::uint8_t*, std::size_t>>& samples);
  bool batched() const { return fixed_ != 0; }
  // Batched, the positions written per block whatever it holds (2 or 4); 0
  // per block.
  int fixedWrites() const { return fixed_; }

  FilterKind kind() const { return kind_; }
  // The chosen anchor of each signature, an index into its choice.
  const std::vector<std::size_t>& chosen() const { return chosen_; }
  // Buckets holding anchors (0 for the cover).
  int buckets() const { return buckets_; }

  // Writes to out, ascending, the positions q in [from, to) whose bytes q and
  // q + 1 are an anchor, and answers where it stopped: at `to` less what is
  // left for a block (fewer than 32 positions), or earlier once out has no
  // room left for a block's positions (64 at most; batched, the positions
  // the first stage let through fill it first). Reads base[from .. to]; the
  // caller looks at the positions after the answer one by one. *count receives the number
  // written, *passed (when given) adds the number of positions the first
  // stage let through.
  std::size_t Find(const std::uint8_t* base, std::size_t from, std::size_t to, std::size_t* out,
                   std::size_t capacity, std::size_t* count, std::size_t* passed = nullptr) const;

  // Takes key out of the second stage: Find no longer writes positions
  // holding it (the first stage stays as it was).
  void Drop(std::uint16_t key) { pairs_[key >> 6] &= ~(std::uint64_t{1} << (key & 63)); }

  // The first stage's decision for the bytes first, second.
  bool PassesFirstStage(std::uint8_t first, std::uint8_t second) const;
  // Both stages: whether Find writes a position holding first, second.
  bool Passes(std::uint8_t first, std::uint8_t second) const;

 private:
  void BuildBuckets(const std::vector<AnchorChoice>& choices, const CodeShares& shares);
  void BuildCover(const std::vector<AnchorChoice>& choices, const CodeShares& shares);

  FilterKind kind_;
  std::vector<std::size_t> chosen_;
  int buckets_ = 0;
  bool twoGroups_ = false;  // the second eight buckets hold anchors
  int fixed_ = 0;           // see fixedWrites()
  bool mixed_ = false;      // the first stage looks at the mixed nibbles (AVX2)
  bool wide_ = false;       // the first stage looks up six bits (AVX-512)
  // Per group of eight buckets and nibble value, the buckets (bits) holding
  // it: [0] low and [1] high nibble of the first byte, [2] low and [3] high
  // of the second, [4] the first's low xor the second's high, [5] the
  // first's high xor the second's low. Each 16-byte table is stored twice,
  // for both 128-bit lanes.
  alignas(32) std::uint8_t nibbles_[2][kTables][32] = {};
  // The same for the AVX-512 filter, per value of six bits: [0] the first
  // byte's low six, [1] its high six, [2] and [3] the second's, [4] the
  // first's low six xor the second's high six, [5] the first's high six xor
  // the second's low six.
  alignas(64) std::uint8_t sixes_[2][kTables][64] = {};
  // The cover: the anchors' first bytes.
  std::vector<std::uint8_t> cover_;
  bool coverSet_[256] = {};
  // The anchors' exact pairs, bit (first | second << 8).
  std::vector<std::uint64_t> pairs_;
};

}  // namespace lw::address::detail

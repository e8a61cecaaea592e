#pragma once
// The first matches of many signatures in one pass over a region. A cold
// start resolves a hundred patterns; searched one after another each reads
// the image up to its own match, together the image is read once.
#include <span>

#include "address/pattern.h"
#include "address/scan.h"

namespace lw::address {

// Settles each record exactly as ScanIn(record, region, 1) would: the lowest
// matching position appended to its matches and remembered in its memo, done
// set whether or not it matched. Records already done are left alone, and so
// are records without two adjacent literal bytes to anchor on (their own scan
// handles them). kSse2, kSsse3 and kAvx2 pick the filter (see
// scan_filter.h); kFast and kPlain take the best this processor has.
// What a pass looked at, for benchmarks and tests: the anchor positions it
// went through, how many of them passed the filter's first stage, how many
// held an anchor's two bytes, and the buckets the anchors took.
struct OnePassStats {
  std::size_t positions = 0;
  std::size_t passed = 0;
  std::size_t anchored = 0;
  int buckets = 0;
  bool batched = false;  // the second stage ran batched (see SecondStage)
};

// How the filter's second stage takes what the first let through: a block
// at a time behind one test for an empty block (cheap where most blocks
// are), or batched, every position gathered without a branch on the data
// and looked up in one run (cheaper where most blocks hold one). kChosen
// decides from the share of positions the first stage lets through in the
// region's samples.
enum class SecondStage { kChosen, kPerBlock, kBatched };

void ScanFirstMatches(std::span<SignaturePattern* const> records, const ScanRegion& region,
                      ScanMethod method = ScanMethod::kFast, OnePassStats* stats = nullptr,
                      SecondStage secondStage = SecondStage::kChosen);

}  // namespace lw::address

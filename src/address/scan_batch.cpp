#include "address/scan_batch.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "address/scan_filter.h"
#include "address/x86_frequencies.h"

namespace lw::address {
namespace {

// The bits set in v. GCC builds std::popcount at the x86-64 baseline as a
// call into its runtime, once per position holding an anchor's pair; this
// stays inline.
inline std::size_t BitsSet(std::uint64_t v) {
  v = v - ((v >> 1) & 0x5555555555555555ull);
  v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
  v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<std::size_t>((v * 0x0101010101010101ull) >> 56);
}

// One record's anchor: two adjacent literal bytes, read as one little-endian
// 16-bit value at start + offset; and its rarest other literal byte, tested
// before the whole record.
struct Anchor {
  std::uint16_t key;
  std::uint32_t offset;
  std::uint32_t record;
  std::uint32_t check = 0;
  std::uint8_t checkByte = 0;
  std::size_t lastStart = 0;
};

// The rarest literal of p outside the anchor's two (the anchor's first when
// there is none).
void ChooseCheck(const SignaturePattern& p, const detail::CodeShares& shares, Anchor* a) {
  a->check = a->offset;
  a->checkByte = static_cast<std::uint8_t>(p.bytes[a->offset]);
  double best = 2;
  for (std::size_t i = 0; i < p.length; ++i) {
    if (p.mask[i] == '?' || i == a->offset || i == a->offset + 1) continue;
    const auto byte = static_cast<std::uint8_t>(p.bytes[i]);
    if (shares.Byte(byte) < best) {
      best = shares.Byte(byte);
      a->check = static_cast<std::uint32_t>(i);
      a->checkByte = byte;
    }
  }
}

detail::AnchorChoice PairsOf(const SignaturePattern& p) {
  detail::AnchorChoice choice;
  for (std::size_t i = 0; i + 1 < p.length; ++i) {
    if (p.mask[i] == '?' || p.mask[i + 1] == '?') continue;
    choice.offsets.push_back(static_cast<std::uint32_t>(i));
    choice.keys.push_back(static_cast<std::uint16_t>(
        static_cast<std::uint8_t>(p.bytes[i]) | (static_cast<std::uint8_t>(p.bytes[i + 1]) << 8)));
  }
  return choice;
}

detail::FilterKind KindFor(ScanMethod method) {
  if (method == ScanMethod::kSse2) return detail::FilterKind::kCover;
  if (method == ScanMethod::kAvx2) return detail::FilterKind::kBuckets;
  if (method == ScanMethod::kSsse3) return detail::FilterKind::kBuckets16;
  return detail::BestFilterKind();
}

}  // namespace

void ScanFirstMatches(std::span<SignaturePattern* const> records, const ScanRegion& region,
                      ScanMethod method, OnePassStats* stats, SecondStage secondStage) {
  std::vector<detail::AnchorChoice> choices;
  std::vector<std::uint32_t> owners;
  std::vector<std::uint64_t> hashes;
  for (std::uint32_t r = 0; r < records.size(); ++r) {
    SignaturePattern& record = *records[r];
    if (record.done) continue;
    detail::AnchorChoice choice = PairsOf(record);
    if (choice.keys.empty()) continue;
    // A text met twice is searched once: the later record finds the earlier
    // one's match in the memo, as it would after a scan of its own.
    if (std::find(hashes.begin(), hashes.end(), record.textHash) != hashes.end()) continue;
    hashes.push_back(record.textHash);
    choices.push_back(std::move(choice));
    owners.push_back(r);
  }
  if (choices.empty()) return;

  const auto* base = reinterpret_cast<const std::uint8_t*>(region.begin);
  const std::uintptr_t readable = region.readEnd > region.begin ? region.readEnd - region.begin : 0;
  const std::size_t span = std::min<std::uintptr_t>(readable, region.positions);
  // What this region's code holds, from samples spread evenly over it: 128
  // KiB of a large image (a fraction of a millisecond to count), all of a
  // small one. The anchors are chosen by what these show.
  detail::CodeShares shares;
  constexpr std::size_t kSamples = 64, kSampleSize = 2048;
  std::vector<std::pair<const std::uint8_t*, std::size_t>> samples;
  if (span <= kSamples * kSampleSize) {
    samples.emplace_back(base, span);
  } else {
    for (std::size_t i = 0; i < kSamples; ++i)
      samples.emplace_back(base + (span - kSampleSize) / (kSamples - 1) * i, kSampleSize);
  }
  for (const auto& [data, size] : samples) shares.AddSample(data, size);
  detail::PairFilter filter(KindFor(method), choices, shares);
  filter.ChooseSecondStage(secondStage, samples);
  std::vector<Anchor> anchors;
  std::uint32_t maxOffset = 0;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const std::size_t k = filter.chosen()[i];
    Anchor a{choices[i].keys[k], choices[i].offsets[k], owners[i]};
    ChooseCheck(*records[owners[i]], shares, &a);
    anchors.push_back(a);
    maxOffset = std::max(maxOffset, choices[i].offsets[k]);
  }
  // Sorted by key, then by record, so that the records sharing a key are
  // tested in a fixed order.
  std::sort(anchors.begin(), anchors.end(), [](const Anchor& a, const Anchor& b) {
    return a.key != b.key ? a.key < b.key : a.record < b.record;
  });
  // Which keys are anchors (a bitmap that stays in the first-level cache),
  // and where each key's anchors lie: the key's rank among the anchor keys,
  // from a count per 64 keys and the bits below it, indexes their ranges.
  // All of it stays in the first-level cache, as does the anchors' own data.
  std::vector<std::uint64_t> keys(65536 / 64, 0);
  for (const Anchor& a : anchors) keys[a.key >> 6] |= std::uint64_t{1} << (a.key & 63);
  const std::vector<std::uint64_t> present = keys;
  std::vector<std::uint16_t> rankBase(65536 / 64 + 1, 0);
  for (std::size_t w = 0; w < 65536 / 64; ++w)
    rankBase[w + 1] = static_cast<std::uint16_t>(rankBase[w] + std::popcount(present[w]));
  // Per key, by rank: where its anchors start and how many of them still
  // look for a match. A settled anchor is swapped behind the live ones, so
  // the walk at a position meets only those still open.
  struct Group {
    std::uint32_t begin;
    std::uint32_t live;
  };
  std::vector<Group> groups;
  for (std::size_t i = 0; i < anchors.size(); ++i) {
    if (i == 0 || anchors[i].key != anchors[i - 1].key)
      groups.push_back({static_cast<std::uint32_t>(i), 0});
    ++groups.back().live;
  }

  std::size_t open = anchors.size();
  auto settle = [&](Group& g, std::uint32_t i) {
    --g.live;
    std::swap(anchors[i], anchors[g.begin + g.live]);
    --open;
  };
  // A pair whose signatures are all found, or fit nowhere, is of no more
  // use: the look skips it and the filter stops handing over its positions.
  auto drop = [&](std::uint16_t key) {
    keys[key >> 6] &= ~(std::uint64_t{1} << (key & 63));
    filter.Drop(key);
  };
  // The highest start at which each record lies within the region and the
  // readable bytes; a record that fits nowhere is settled at once.
  for (Group& g : groups) {
    for (std::uint32_t i = g.begin; i < g.begin + g.live;) {
      Anchor& a = anchors[i];
      const std::size_t length = records[a.record]->length;
      if (region.positions == 0 || length > readable) {
        settle(g, i);
        continue;
      }
      a.lastStart = std::min<std::size_t>(region.positions - 1, readable - length);
      ++i;
    }
  }
  for (const Group& g : groups)
    if (g.live == 0) drop(anchors[g.begin].key);
  // Anchor positions to look at: every start position plus the largest anchor
  // offset, and never a 16-bit read past the readable end.
  std::size_t last = region.positions + maxOffset;
  if (readable < 2)
    last = 0;
  else if (last > readable - 1)
    last = readable - 1;

  std::size_t passed = 0;
  std::size_t anchored = 0;
  // The anchors that may sit at each candidate position: the rest of each
  // record is checked there.
  std::size_t candidates[512];
  auto lookAll = [&](std::size_t count) {
    for (std::size_t c = 0; c < count && open > 0; ++c) {
      const std::size_t q = candidates[c];
      std::uint16_t key;
      std::memcpy(&key, base + q, sizeof key);
      const std::uint64_t word = keys[key >> 6];
      if (((word >> (key & 63)) & 1) == 0) continue;
      ++anchored;
      // Most words of the bitmap hold one anchor key: nothing below it to
      // count, and a branch that is almost always taken the same way.
      const std::uint64_t below = present[key >> 6] & ((std::uint64_t{1} << (key & 63)) - 1);
      std::size_t rank = rankBase[key >> 6];
      if (below != 0) rank += BitsSet(below);
      Group& g = groups[rank];
      for (std::uint32_t i = g.begin; i < g.begin + g.live;) {
        const Anchor& a = anchors[i];
        // Before the anchor's offset the start wraps around and is past any
        // last start.
        const std::size_t start = q - a.offset;
        SignaturePattern& record = *records[a.record];
        // Positions ascend with q, so the first that matches is the lowest.
        if (start > a.lastStart || base[start + a.check] != a.checkByte ||
            !record.MatchesAt(base + start)) {
          ++i;
          continue;
        }
        record.Record(region.begin + start, region.readEnd);
        settle(g, i);
      }
      if (g.live == 0) drop(key);
    }
  };

  // The filter hands over the positions holding an anchor's pair, a block at
  // a time, reading the byte after each; `last` leaves that byte readable.
  // The rest goes one by one.
  std::size_t q = 0;
  while (q < last && open > 0) {
    std::size_t count = 0;
    const std::size_t next =
        filter.Find(base, q, last, candidates, std::size(candidates), &count, &passed);
    lookAll(count);
    if (next == q) break;  // fewer than a block left
    q = next;
  }
  const std::size_t filtered = q;
  while (q < last && open > 0) {
    std::size_t count = 0;
    for (; q < last && count < std::size(candidates); ++q) candidates[count++] = q;
    lookAll(count);
  }
  for (const Anchor& a : anchors) records[a.record]->done = true;
  if (stats) {
    stats->positions = filtered;
    stats->passed = passed;
    stats->anchored = anchored;
    stats->buckets = filter.buckets();
    stats->batched = filter.batched();
  }
}

}  // namespace lw::address

#include "address/scan_batch.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "address/scan_fast.h"

namespace lw::address {
namespace {

// One record's anchor: the two adjacent literal bytes rarest in x86-64 code,
// read as one little-endian 16-bit value at start + offset.
struct Anchor {
  std::uint16_t key;
  std::uint32_t offset;
  std::uint32_t record;
};

bool FindAnchor(const SignaturePattern& p, std::uint32_t* offset, std::uint16_t* key) {
  bool found = false;
  std::uint32_t best = 0;
  for (std::size_t i = 0; i + 1 < p.length; ++i) {
    if (p.mask[i] == '?' || p.mask[i + 1] == '?') continue;
    auto b0 = static_cast<std::uint8_t>(p.bytes[i]);
    auto b1 = static_cast<std::uint8_t>(p.bytes[i + 1]);
    std::uint32_t weight = std::uint32_t{detail::X86ByteWeight(b0)} * detail::X86ByteWeight(b1);
    if (!found || weight < best) {
      found = true;
      best = weight;
      *offset = static_cast<std::uint32_t>(i);
      *key = static_cast<std::uint16_t>(b0 | (b1 << 8));
    }
  }
  return found;
}

}  // namespace

void ScanFirstMatches(std::span<SignaturePattern* const> records, const ScanRegion& region) {
  std::vector<Anchor> anchors;
  std::vector<std::uint64_t> hashes;
  std::uint32_t maxOffset = 0;
  for (std::uint32_t r = 0; r < records.size(); ++r) {
    SignaturePattern& record = *records[r];
    Anchor anchor{};
    if (record.done || !FindAnchor(record, &anchor.offset, &anchor.key)) continue;
    // A text met twice is searched once: the later record finds the earlier
    // one's match in the memo, as it would after a scan of its own.
    if (std::find(hashes.begin(), hashes.end(), record.textHash) != hashes.end()) continue;
    hashes.push_back(record.textHash);
    anchor.record = r;
    anchors.push_back(anchor);
    maxOffset = std::max(maxOffset, anchor.offset);
  }
  if (anchors.empty()) return;
  // Sorted by key, then by record, so that the records sharing a key are
  // tested in a fixed order.
  std::sort(anchors.begin(), anchors.end(), [](const Anchor& a, const Anchor& b) {
    return a.key != b.key ? a.key < b.key : a.record < b.record;
  });
  std::vector<std::uint64_t> keys(65536 / 64, 0);
  for (const Anchor& a : anchors) keys[a.key >> 6] |= std::uint64_t{1} << (a.key & 63);

  std::vector<bool> settled(records.size(), false);
  std::size_t open = anchors.size();
  const auto* base = reinterpret_cast<const std::uint8_t*>(region.begin);
  const std::uintptr_t readable = region.readEnd > region.begin ? region.readEnd - region.begin : 0;
  // Anchor positions to look at: every start position plus the largest anchor
  // offset, and never a 16-bit read past the readable end.
  std::size_t last = region.positions + maxOffset;
  if (readable < 2)
    last = 0;
  else if (last > readable - 1)
    last = readable - 1;

  for (std::size_t q = 0; q < last && open > 0; ++q) {
    std::uint16_t key;
    std::memcpy(&key, base + q, sizeof key);
    if (((keys[key >> 6] >> (key & 63)) & 1) == 0) continue;
    auto range = std::equal_range(anchors.begin(), anchors.end(), Anchor{key, 0, 0},
                                  [](const Anchor& a, const Anchor& b) { return a.key < b.key; });
    for (auto it = range.first; it != range.second; ++it) {
      if (settled[it->record] || q < it->offset) continue;
      SignaturePattern& record = *records[it->record];
      std::size_t start = q - it->offset;
      // Positions ascend with q, so the first that matches is the lowest.
      if (start >= region.positions || record.length > readable - start) continue;
      if (!record.MatchesAt(base + start)) continue;
      record.Record(region.begin + start, region.readEnd);
      settled[it->record] = true;
      --open;
    }
  }
  for (const Anchor& a : anchors) records[a.record]->done = true;
}

}  // namespace lw::address

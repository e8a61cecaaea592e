#include "address/scan_filter.h"

#include <algorithm>
#include <bit>
#include <bitset>
#include <cstring>

#include "address/scan.h"
#include "address/x86_frequencies.h"

#if defined(__x86_64__) || defined(_M_X64)
#define LW_FILTER_X86_64 1
#include <emmintrin.h>
#include <immintrin.h>
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#define LW_FILTER_AVX2
#define LW_FILTER_SSSE3
// MSVC aligns the frames of AVX code itself.
#define LW_RELOAD_EACH_BLOCK(pointer)
#else
#define LW_FILTER_AVX2 __attribute__((target("avx2")))
#define LW_FILTER_SSSE3 __attribute__((target("ssse3")))
// Keeps the tables in memory rather than in registers across blocks: there
// are more of them than registers, and a YMM value spilled to the stack is
// not aligned by every compiler on Win64.
#define LW_RELOAD_EACH_BLOCK(pointer) asm("" : "+r"(pointer))
#endif
#else
#define LW_FILTER_X86_64 0
#endif

namespace lw::address::detail {
namespace {

constexpr std::size_t kBlock = 32;
// How far ahead of the compare the next lines are asked for: the pass is
// bound by memory, and the hardware's prefetch alone leaves bandwidth unused.
constexpr std::size_t kPrefetchAhead = 16384;

using ByteSet = std::bitset<256>;

std::uint8_t First(std::uint16_t key) { return static_cast<std::uint8_t>(key & 0xFF); }
std::uint8_t Second(std::uint16_t key) { return static_cast<std::uint8_t>(key >> 8); }
// The rarest of the keys whose first byte `allowed` accepts (ties: the
// earliest), or the choice's size when none is.
template <class Allowed>
std::size_t RarestPair(const AnchorChoice& choice, const CodeShares& shares, Allowed allowed) {
  auto share = [&](std::uint16_t key) { return shares.Pair(First(key), Second(key)); };
  std::size_t best = choice.keys.size();
  for (std::size_t k = 0; k < choice.keys.size(); ++k) {
    if (!allowed(First(choice.keys[k]))) continue;
    if (best == choice.keys.size() || share(choice.keys[k]) < share(choice.keys[best])) best = k;
  }
  return best;
}

#if LW_FILTER_X86_64

LW_FILTER_AVX2 std::size_t FindInBucketsAvx2(const std::uint8_t* low, const std::uint8_t* high,
                                             int buckets, const std::uint8_t* base,
                                             std::size_t from, std::size_t to, std::size_t* out,
                                             std::size_t capacity, std::size_t* count) {
  // Bit (x >> 4) & 7, in both lanes.
  const __m256i bitOf = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2,
                                         4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i seven = _mm256_set1_epi8(7);
  const __m256i flip = _mm256_set1_epi8(static_cast<char>(0x80));
  const __m256i zero = _mm256_setzero_si256();
  std::size_t n = 0;
  std::size_t q = from;
  while (to - q >= kBlock && capacity - n >= kBlock) {
    if (to - q > kPrefetchAhead)
      _mm_prefetch(reinterpret_cast<const char*>(base + q + kPrefetchAhead), _MM_HINT_T0);
    const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + q));
    const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + q + 1));
    const __m256i bit0 =
        _mm256_shuffle_epi8(bitOf, _mm256_and_si256(_mm256_srli_epi16(x0, 4), seven));
    const __m256i bit1 =
        _mm256_shuffle_epi8(bitOf, _mm256_and_si256(_mm256_srli_epi16(x1, 4), seven));
    // A byte with its top bit set indexes the `high` tables; a shuffle reads
    // zero wherever the index has its top bit set.
    const __m256i flipped0 = _mm256_xor_si256(x0, flip);
    const __m256i flipped1 = _mm256_xor_si256(x1, flip);
    const std::uint8_t* lo = low;
    const std::uint8_t* hi = high;
    LW_RELOAD_EACH_BLOCK(lo);
    LW_RELOAD_EACH_BLOCK(hi);
    __m256i any = zero;
    for (int b = 0; b < buckets; ++b, lo += 2 * kBlock, hi += 2 * kBlock) {
      const __m256i in0 = _mm256_and_si256(
          _mm256_or_si256(
              _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(lo)), x0),
              _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(hi)),
                                  flipped0)),
          bit0);
      const __m256i in1 = _mm256_and_si256(
          _mm256_or_si256(
              _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(lo + kBlock)),
                                  x1),
              _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(hi + kBlock)),
                                  flipped1)),
          bit1);
      // Each is 0 or one bit: the smaller is non-zero only when both are.
      any = _mm256_or_si256(any, _mm256_min_epu8(in0, in1));
    }
    auto hits = ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(any, zero)));
    while (hits != 0) {
      out[n++] = q + static_cast<std::size_t>(std::countr_zero(hits));
      hits &= hits - 1;
    }
    q += kBlock;
  }
  *count = n;
  return q;
}

// The bucket filter 16 positions at a time, for processors without AVX2.
LW_FILTER_SSSE3 std::size_t FindInBucketsSsse3(const std::uint8_t* low, const std::uint8_t* high,
                                               int buckets, const std::uint8_t* base,
                                               std::size_t from, std::size_t to, std::size_t* out,
                                               std::size_t capacity, std::size_t* count) {
  const __m128i bitOf = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i seven = _mm_set1_epi8(7);
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i zero = _mm_setzero_si128();
  std::size_t n = 0;
  std::size_t q = from;
  while (to - q >= kBlock && capacity - n >= kBlock) {
    if (to - q > kPrefetchAhead)
      _mm_prefetch(reinterpret_cast<const char*>(base + q + kPrefetchAhead), _MM_HINT_T0);
    std::uint32_t hits = 0;
    for (std::size_t half = 0; half < kBlock; half += 16) {
      const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + q + half));
      const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + q + half + 1));
      const __m128i bit0 = _mm_shuffle_epi8(bitOf, _mm_and_si128(_mm_srli_epi16(x0, 4), seven));
      const __m128i bit1 = _mm_shuffle_epi8(bitOf, _mm_and_si128(_mm_srli_epi16(x1, 4), seven));
      const __m128i flipped0 = _mm_xor_si128(x0, flip);
      const __m128i flipped1 = _mm_xor_si128(x1, flip);
      const std::uint8_t* lo = low;
      const std::uint8_t* hi = high;
      __m128i any = zero;
      for (int b = 0; b < buckets; ++b, lo += 2 * kBlock, hi += 2 * kBlock) {
        const __m128i in0 = _mm_and_si128(
            _mm_or_si128(
                _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lo)), x0),
                _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(hi)), flipped0)),
            bit0);
        const __m128i in1 = _mm_and_si128(
            _mm_or_si128(
                _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lo + kBlock)),
                                 x1),
                _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(hi + kBlock)),
                                 flipped1)),
            bit1);
        any = _mm_or_si128(any, _mm_min_epu8(in0, in1));
      }
      hits |= (~static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero))) & 0xFFFF)
              << half;
    }
    while (hits != 0) {
      out[n++] = q + static_cast<std::size_t>(std::countr_zero(hits));
      hits &= hits - 1;
    }
    q += kBlock;
  }
  *count = n;
  return q;
}

std::size_t FindInCoverSse2(const std::uint8_t* cover, std::size_t coverSize,
                            const std::uint8_t* base, std::size_t from, std::size_t to,
                            std::size_t* out, std::size_t capacity, std::size_t* count) {
  std::size_t n = 0;
  std::size_t q = from;
  while (to - q >= kBlock && capacity - n >= kBlock) {
    if (to - q > kPrefetchAhead)
      _mm_prefetch(reinterpret_cast<const char*>(base + q + kPrefetchAhead), _MM_HINT_T0);
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + q));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + q + 16));
    __m128i hitA = _mm_setzero_si128();
    __m128i hitB = _mm_setzero_si128();
    for (std::size_t c = 0; c < coverSize; ++c) {
      const __m128i want = _mm_set1_epi8(static_cast<char>(cover[c]));
      hitA = _mm_or_si128(hitA, _mm_cmpeq_epi8(a, want));
      hitB = _mm_or_si128(hitB, _mm_cmpeq_epi8(b, want));
    }
    auto hits = static_cast<std::uint32_t>(_mm_movemask_epi8(hitA)) |
                (static_cast<std::uint32_t>(_mm_movemask_epi8(hitB)) << 16);
    while (hits != 0) {
      out[n++] = q + static_cast<std::size_t>(std::countr_zero(hits));
      hits &= hits - 1;
    }
    q += kBlock;
  }
  *count = n;
  return q;
}

#endif

}  // namespace

namespace {

bool CpuHasSsse3() {
  static const bool has = [] {
#if !LW_FILTER_X86_64
    return false;
#elif defined(_MSC_VER) && !defined(__clang__)
    int info[4];
    __cpuid(info, 1);
    return (info[2] & (1 << 9)) != 0;
#else
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
#endif
  }();
  return has;
}

}  // namespace

FilterKind BestFilterKind() {
  return CpuHasAvx2() || CpuHasSsse3() ? FilterKind::kBuckets : FilterKind::kCover;
}

PairFilter::PairFilter(FilterKind kind, const std::vector<AnchorChoice>& choices,
                       const CodeShares& shares)
    : kind_(kind) {
  chosen_.assign(choices.size(), 0);
  if (kind_ == FilterKind::kCover) {
    // Greedy cover: the byte that anchors the most signatures not yet
    // anchored, per share of code it lets through, until all are.
    std::vector<bool> open(choices.size(), true);
    std::size_t left = choices.size();
    while (left > 0) {
      std::size_t gain[256] = {};
      for (std::size_t i = 0; i < choices.size(); ++i) {
        if (!open[i]) continue;
        bool seen[256] = {};
        for (std::uint16_t key : choices[i].keys) seen[First(key)] = true;
        for (int v = 0; v < 256; ++v) gain[v] += seen[v];
      }
      int best = -1;
      double bestScore = 0;
      for (int v = 0; v < 256; ++v) {
        if (gain[v] == 0) continue;
        double score =
            static_cast<double>(gain[v]) / (shares.Byte(static_cast<std::uint8_t>(v)) + 1e-9);
        if (best < 0 || score > bestScore) {
          best = v;
          bestScore = score;
        }
      }
      coverSet_[best] = true;
      cover_.push_back(static_cast<std::uint8_t>(best));
      for (std::size_t i = 0; i < choices.size(); ++i) {
        if (!open[i]) continue;
        for (std::uint16_t key : choices[i].keys) {
          if (First(key) == best) {
            open[i] = false;
            --left;
            break;
          }
        }
      }
    }
    for (std::size_t i = 0; i < choices.size(); ++i)
      chosen_[i] =
          RarestPair(choices[i], shares, [&](std::uint8_t first) { return coverSet_[first]; });
    return;
  }

  // Buckets: each signature's rarest pair; the commonest placed first, each
  // where it adds the least code that passes (the sum of the pair shares of
  // the cells it adds to its bucket's first x second sets).
  for (std::size_t i = 0; i < choices.size(); ++i)
    chosen_[i] = RarestPair(choices[i], shares, [](std::uint8_t) { return true; });
  std::vector<std::size_t> order(choices.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto keyOf = [&](std::size_t i) { return choices[i].keys[chosen_[i]]; };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return shares.Pair(First(keyOf(a)), Second(keyOf(a))) >
           shares.Pair(First(keyOf(b)), Second(keyOf(b)));
  });
  // Spread over `count` buckets; answers the share of code that passes.
  std::vector<ByteSet> firsts, seconds;
  auto spread = [&](int count) {
    firsts.assign(kMaxBuckets, ByteSet{});
    seconds.assign(kMaxBuckets, ByteSet{});
    double passes = 0;
    for (std::size_t i : order) {
      const std::uint8_t f = First(keyOf(i)), s = Second(keyOf(i));
      int best = 0;
      double bestAdded = 0;
      for (int b = 0; b < count; ++b) {
        const bool newFirst = !firsts[b][f], newSecond = !seconds[b][s];
        double added = 0;
        if (newFirst)
          for (int v = 0; v < 256; ++v)
            if (seconds[b][v]) added += shares.Pair(f, static_cast<std::uint8_t>(v));
        if (newSecond)
          for (int v = 0; v < 256; ++v)
            if (firsts[b][v]) added += shares.Pair(static_cast<std::uint8_t>(v), s);
        if (newFirst && newSecond) added += shares.Pair(f, s);
        if (b == 0 || added < bestAdded) {
          best = b;
          bestAdded = added;
        }
      }
      firsts[best][f] = true;
      seconds[best][s] = true;
      passes += bestAdded;
    }
    return passes;
  };
  // Each bucket costs every position a few shuffles; each position that
  // passes costs a look at its anchors, some hundred times more. Measured
  // here: about 0.04 ns per bucket and position, 25 ns per position passed.
  int bestCount = 1;
  double bestCost = 0;
  for (int count = 1; count <= kMaxBuckets; count *= 2) {
    const double cost = 0.04 * count + 25 * spread(count);
    if (count == 1 || cost < bestCost) {
      bestCount = count;
      bestCost = cost;
    }
  }
  spread(bestCount);
  for (int b = 0; b < kMaxBuckets; ++b)
    if (firsts[b].any()) buckets_ = b + 1;
  low_.assign(static_cast<std::size_t>(buckets_) * 2, Lane32{});
  high_.assign(static_cast<std::size_t>(buckets_) * 2, Lane32{});
  for (int b = 0; b < buckets_; ++b) {
    for (int byte = 0; byte < 2; ++byte) {
      const ByteSet& set = byte == 0 ? firsts[b] : seconds[b];
      Lane32& lo = low_[b * 2 + byte];
      Lane32& hi = high_[b * 2 + byte];
      for (int v = 0; v < 256; ++v) {
        if (!set[v]) continue;
        Lane32& table = v < 0x80 ? lo : hi;
        auto bit = static_cast<std::uint8_t>(1u << ((v >> 4) & 7));
        table.v[v & 15] |= bit;
        table.v[16 + (v & 15)] |= bit;
      }
    }
  }
}

bool PairFilter::Passes(std::uint8_t first, std::uint8_t second) const {
  if (kind_ == FilterKind::kCover) return coverSet_[first];
  for (int b = 0; b < buckets_; ++b) {
    auto in = [&](int byte, std::uint8_t x) {
      const Lane32& table = x < 0x80 ? low_[b * 2 + byte] : high_[b * 2 + byte];
      return (table.v[x & 15] >> ((x >> 4) & 7)) & 1;
    };
    if (in(0, first) && in(1, second)) return true;
  }
  return false;
}

std::size_t PairFilter::Find(const std::uint8_t* base, std::size_t from, std::size_t to,
                             std::size_t* out, std::size_t capacity, std::size_t* count) const {
  *count = 0;
  if (from >= to) return from;
#if LW_FILTER_X86_64
  if (kind_ == FilterKind::kCover)
    return FindInCoverSse2(cover_.data(), cover_.size(), base, from, to, out, capacity, count);
  if (buckets_ > 0 && kind_ == FilterKind::kBuckets && CpuHasAvx2())
    return FindInBucketsAvx2(low_[0].v, high_[0].v, buckets_, base, from, to, out, capacity, count);
  if (buckets_ > 0 && CpuHasSsse3())
    return FindInBucketsSsse3(low_[0].v, high_[0].v, buckets_, base, from, to, out, capacity,
                              count);
#endif
  // Buckets without a byte shuffle: the same decision, one position at a
  // time.
  std::size_t n = 0;
  std::size_t q = from;
  while (to - q >= kBlock && capacity - n >= kBlock) {
    for (std::size_t k = q; k < q + kBlock; ++k)
      if (Passes(base[k], base[k + 1])) out[n++] = k;
    q += kBlock;
  }
  *count = n;
  return q;
}

}  // namespace lw::address::detail

#include "address/scan_filter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "address/cpu_features.h"
#include "address/scan.h"
#include "address/x86_frequencies.h"

#if defined(__x86_64__) || defined(_M_X64)
#define LW_FILTER_X86_64 1
#include <emmintrin.h>
#include <immintrin.h>
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#define LW_FILTER_AVX512
#define LW_FILTER_AVX2
#define LW_FILTER_SSSE3
#define LW_FILTER_INLINE __forceinline
#define LW_OPAQUE(value)
#else
#define LW_FILTER_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi,avx2,bmi,popcnt")))
#define LW_FILTER_AVX2 __attribute__((target("avx2,bmi,popcnt")))
#define LW_FILTER_SSSE3 __attribute__((target("ssse3")))
#define LW_FILTER_INLINE inline __attribute__((always_inline))
// Hides a value from the optimiser: GCC otherwise turns the fixed writes of
// Gather into a branch per position (it knows what a zero mask leaves) or
// moves them through vector registers, both slower.
#define LW_OPAQUE(value) asm("" : "+r"(value))
#endif
#else
#define LW_FILTER_X86_64 0
#define LW_FILTER_INLINE inline
#define LW_OPAQUE(value)
#endif

namespace lw::address::detail {
namespace {

constexpr std::size_t kBlock = 32;
// How far ahead of the compare the next lines are asked for: the pass is
// bound by memory, and the hardware's prefetch alone leaves bandwidth unused.
constexpr std::size_t kPrefetchAhead = 16384;

std::uint8_t First(std::uint16_t key) { return static_cast<std::uint8_t>(key & 0xFF); }
std::uint8_t Second(std::uint16_t key) { return static_cast<std::uint8_t>(key >> 8); }

// The mixed nibbles of a pair, as the AVX2 first stage forms them: the
// first byte's low xor the second's high, the first's high xor the
// second's low.
int Mixed(std::uint8_t first, std::uint8_t second, int which) {
  return which == 0 ? (first & 15) ^ (second >> 4) : (first >> 4) ^ (second & 15);
}

// Six bits of a pair, as the AVX-512 first stage forms them for table t
// (see sixes_): a byte's low six are the byte masked, its high six the byte
// shifted down by two.
int Six(std::uint8_t first, std::uint8_t second, int t) {
  switch (t) {
    case 0:
      return first & 63;
    case 1:
      return first >> 2;
    case 2:
      return second & 63;
    case 3:
      return second >> 2;
    case 4:
      return (first ^ (second >> 2)) & 63;
    default:
      return ((first >> 2) ^ second) & 63;
  }
}

bool InPairs(const std::uint64_t* pairs, std::uint16_t key) {
  return ((pairs[key >> 6] >> (key & 63)) & 1) != 0;
}

// The second stage over one block: of the positions in `passed` (bit i for
// at + i), those holding an anchor's exact pair go to out as q + i. The
// first two are looked up without a branch on the data (a mask says whether
// they exist); only a third, rare at the rates the filter lets through,
// takes a loop, and so does writing the positions found (rarer still).
LW_FILTER_INLINE std::uint64_t InPairsBit(const std::uint64_t* pairs, const std::uint8_t* at,
                                          unsigned bit) {
  std::uint16_t key;
  std::memcpy(&key, at + bit, sizeof key);
  return (pairs[key >> 6] >> (key & 63)) & 1;
}

LW_FILTER_INLINE std::size_t Exact(std::uint64_t passed, const std::uint8_t* at,
                                   const std::uint64_t* pairs, std::size_t q, std::size_t* out,
                                   std::size_t n, std::size_t& passedCount) {
  // Most blocks have nothing: one well-predicted test skips them.
  if (passed == 0) return n;
  passedCount += static_cast<std::size_t>(std::popcount(passed));
  std::uint64_t anchored = 0;
  for (int i = 0; i < 2; ++i) {
    // With none left the lookup reads position 0 and counts for nothing.
    const std::uint64_t live = passed != 0;
    const auto bit = static_cast<unsigned>(std::countr_zero(passed) & -static_cast<int>(live));
    anchored |= (InPairsBit(pairs, at, bit) & live) << bit;
    passed &= passed - 1;
  }
  while (passed != 0) {
    const auto bit = static_cast<unsigned>(std::countr_zero(passed));
    anchored |= InPairsBit(pairs, at, bit) << bit;
    passed &= passed - 1;
  }
  while (anchored != 0) {
    out[n++] = q + static_cast<std::size_t>(std::countr_zero(anchored));
    anchored &= anchored - 1;
  }
  return n;
}

// Batched, the first half: the positions of `passed` (bit i for q + i)
// appended to out at n. kFixed are written whatever the mask holds (the
// count moves by the real number), so that a block with up to that many
// takes no branch; only one with more takes a loop. kFixed is chosen by how
// many positions a block usually lets through: two when the mixed nibbles
// keep most blocks to one or two, four otherwise. Needs room for kFixed at n.
template <int kFixed>
LW_FILTER_INLINE std::size_t Gather(std::uint64_t passed, std::size_t q, std::size_t* out,
                                    std::size_t n, std::size_t& passedCount) {
  const auto found = static_cast<std::size_t>(std::popcount(passed));
  passedCount += found;
  std::size_t* at = out + n;
  for (int i = 0; i < kFixed; ++i) {
    std::size_t position = q + static_cast<std::size_t>(std::countr_zero(passed));
    passed &= passed - 1;
    LW_OPAQUE(passed);
    LW_OPAQUE(position);
    at[i] = position;
  }
  if (found > kFixed) {
    for (std::size_t i = kFixed; passed != 0; ++i) {
      at[i] = q + static_cast<std::size_t>(std::countr_zero(passed));
      passed &= passed - 1;
    }
  }
  return n + found;
}

// Batched, the second half: of out[0 .. n), those holding an anchor's exact
// pair are kept, in order, in place; each is written and the count moves
// by the bitmap's bit.
LW_FILTER_INLINE std::size_t KeepAnchored(const std::uint8_t* base, const std::uint64_t* pairs,
                                          std::size_t* out, std::size_t n) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t q = out[i];
    std::uint16_t key;
    std::memcpy(&key, base + q, sizeof key);
    out[kept] = q;
    kept += static_cast<std::size_t>((pairs[key >> 6] >> (key & 63)) & 1);
  }
  return kept;
}

// The second stage over one block's first-stage mask, in the chosen form
// (kForm: 0 per block now; else batched, the positions gathered with that
// many fixed writes for KeepAnchored after the pass).
template <int kForm>
LW_FILTER_INLINE std::size_t RunSecondStage(std::uint64_t hits, const std::uint8_t* base,
                                            const std::uint64_t* pairs, std::size_t q,
                                            std::size_t* out, std::size_t n,
                                            std::size_t& passedCount) {
  if constexpr (kForm > 0)
    return Gather<kForm>(hits, q, out, n, passedCount);
  else
    return Exact(hits, base + q, pairs, q, out, n, passedCount);
}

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

// The first stage over 32 positions at base + q: bit i set when some bucket
// holds all six nibbles of bytes q + i and q + i + 1. One or two groups of
// eight buckets, six shuffles each, however many of its buckets hold
// anchors. t holds the group's tables, PairFilter::kTables each.
constexpr int kTables = PairFilter::kTables;

// 32 positions' nibbles, as the tables look them up.
struct Nibbles256 {
  __m256i lo0, hi0, lo1, hi1, cross0, cross1;
};

// One group's buckets holding all six nibbles.
LW_FILTER_AVX2 LW_FILTER_INLINE __m256i GroupAvx2(const __m256i* g, const Nibbles256& x) {
  return _mm256_and_si256(
      _mm256_and_si256(
          _mm256_and_si256(_mm256_shuffle_epi8(g[0], x.lo0), _mm256_shuffle_epi8(g[1], x.hi0)),
          _mm256_and_si256(_mm256_shuffle_epi8(g[2], x.lo1), _mm256_shuffle_epi8(g[3], x.hi1))),
      _mm256_and_si256(_mm256_shuffle_epi8(g[4], x.cross0), _mm256_shuffle_epi8(g[5], x.cross1)));
}

template <bool kTwoGroups>
LW_FILTER_AVX2 LW_FILTER_INLINE std::uint32_t BucketBlockAvx2(const __m256i* t,
                                                              const std::uint8_t* at) {
  const __m256i low = _mm256_set1_epi8(0x0F);
  const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
  Nibbles256 x;
  x.lo0 = _mm256_and_si256(x0, low);
  x.hi0 = _mm256_and_si256(_mm256_srli_epi16(x0, 4), low);
  x.lo1 = _mm256_and_si256(x1, low);
  x.hi1 = _mm256_and_si256(_mm256_srli_epi16(x1, 4), low);
  x.cross0 = _mm256_xor_si256(x.lo0, x.hi1);
  x.cross1 = _mm256_xor_si256(x.hi0, x.lo1);
  __m256i any = GroupAvx2(t, x);
  if constexpr (kTwoGroups) any = _mm256_or_si256(any, GroupAvx2(t + kTables, x));
  return ~static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(any, _mm256_setzero_si256())));
}

template <bool kTwoGroups, int kForm>
LW_FILTER_AVX2 std::size_t FindInBucketsAvx2(const std::uint8_t* tables, const std::uint64_t* pairs,
                                             const std::uint8_t* base, std::size_t from,
                                             std::size_t to, std::size_t* out, std::size_t capacity,
                                             std::size_t* count, std::size_t* passed) {
  // A copy of our own, which no write through out can touch: the compiler
  // keeps it in registers instead of loading the tables at every block.
  constexpr int kUsed = kTwoGroups ? 2 * kTables : kTables;
  __m256i held[kUsed];
  for (int i = 0; i < kUsed; ++i)
    held[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tables) + i);
  std::size_t n = 0, through = 0;
  std::size_t q = from;
  while (to - q >= 2 * kBlock && capacity - n >= 2 * kBlock) {
    if (to - q > kPrefetchAhead)
      _mm_prefetch(reinterpret_cast<const char*>(base + q + kPrefetchAhead), _MM_HINT_T0);
    const __m256i* t = held;
    const std::uint64_t hits =
        BucketBlockAvx2<kTwoGroups>(t, base + q) |
        static_cast<std::uint64_t>(BucketBlockAvx2<kTwoGroups>(t, base + q + kBlock)) << 32;
    n = RunSecondStage<kForm>(hits, base, pairs, q, out, n, through);
    q += 2 * kBlock;
  }
  if (to - q >= kBlock && capacity - n >= kBlock) {
    const std::uint64_t hits = BucketBlockAvx2<kTwoGroups>(held, base + q);
    n = RunSecondStage<kForm>(hits, base, pairs, q, out, n, through);
    q += kBlock;
  }
  if constexpr (kForm > 0) n = KeepAnchored(base, pairs, out, n);
  *passed += through;
  *count = n;
  return q;
}

// The first stage over 64 positions with AVX-512: x0 holds bytes q + i, x1
// bytes q + i + 1. The permute reads the low six bits of each index byte,
// so a byte is its own low six and the byte shifted down by two (within its
// 16-bit lane: the bits shifted in from the next byte land above the six)
// its high six. t holds the group's tables, 64 bytes each.
// The plain form's header (GCC 12) warns of the undefined value it merges
// into; with every lane selected the zeroing form is the same instruction.
LW_FILTER_AVX512 LW_FILTER_INLINE __m512i Permute(__m512i index, __m512i table) {
  return _mm512_maskz_permutexvar_epi8(~__mmask64{0}, index, table);
}

LW_FILTER_AVX512 LW_FILTER_INLINE __mmask64 GroupAvx512(const __m512i* g, __m512i x0, __m512i h0,
                                                        __m512i x1, __m512i h1, __m512i m0,
                                                        __m512i m1) {
  const __m512i first =
      _mm512_ternarylogic_epi64(Permute(x0, g[0]), Permute(h0, g[1]), Permute(x1, g[2]), 0x80);
  const __m512i second =
      _mm512_ternarylogic_epi64(Permute(h1, g[3]), Permute(m0, g[4]), Permute(m1, g[5]), 0x80);
  return _mm512_test_epi8_mask(first, second);
}

template <bool kTwoGroups>
LW_FILTER_AVX512 LW_FILTER_INLINE std::uint64_t BucketBlockAvx512(const __m512i* t, __m512i x0,
                                                                  __m512i x1) {
  const __m512i h0 = _mm512_srli_epi16(x0, 2);
  const __m512i h1 = _mm512_srli_epi16(x1, 2);
  const __m512i m0 = _mm512_xor_si512(x0, h1);
  const __m512i m1 = _mm512_xor_si512(h0, x1);
  __mmask64 any = GroupAvx512(t, x0, h0, x1, h1, m0, m1);
  if constexpr (kTwoGroups) any |= GroupAvx512(t + kTables, x0, h0, x1, h1, m0, m1);
  return static_cast<std::uint64_t>(any);
}

// The first stage over the positions of `positions` (bit i for at + i, the
// low bits) from two unaligned loads that leave the bytes past them and the
// one after unread.
template <bool kTwoGroups>
LW_FILTER_AVX512 LW_FILTER_INLINE std::uint64_t BucketsAtAvx512(const __m512i* t,
                                                                const std::uint8_t* at,
                                                                __mmask64 positions) {
  return BucketBlockAvx512<kTwoGroups>(t, _mm512_maskz_loadu_epi8(positions, at),
                                       _mm512_maskz_loadu_epi8(positions, at + 1)) &
         positions;
}

// Byte i of a permute of two lines by this index is byte i + 1 of the two.
constexpr std::array<std::uint8_t, 64> kOneFurther = [] {
  std::array<std::uint8_t, 64> index{};
  for (int i = 0; i < 64; ++i) index[i] = static_cast<std::uint8_t>(i + 1);
  return index;
}();

template <bool kTwoGroups, int kForm>
LW_FILTER_AVX512 std::size_t FindInBucketsAvx512(const std::uint8_t* tables,
                                                 const std::uint64_t* pairs,
                                                 const std::uint8_t* base, std::size_t from,
                                                 std::size_t to, std::size_t* out,
                                                 std::size_t capacity, std::size_t* count,
                                                 std::size_t* passed) {
  // A copy of our own, which no write through out can touch, so that the
  // tables stay in registers: read at every block they would take most of
  // the loads each cycle can start.
  constexpr int kUsed = kTwoGroups ? 2 * kTables : kTables;
  __m512i held[kUsed];
  for (int i = 0; i < kUsed; ++i) held[i] = _mm512_loadu_si512(tables + 64 * i);
  std::size_t n = 0, through = 0;
  std::size_t q = from;
  // Up to the next 64-byte boundary.
  const auto misaligned = reinterpret_cast<std::uintptr_t>(base + q) % (2 * kBlock);
  if (misaligned != 0 && to - q >= 2 * kBlock && capacity - n >= 2 * kBlock) {
    const std::size_t ahead = 2 * kBlock - misaligned;
    const std::uint64_t hits =
        BucketsAtAvx512<kTwoGroups>(held, base + q, (std::uint64_t{1} << ahead) - 1);
    n = RunSecondStage<kForm>(hits, base, pairs, q, out, n, through);
    q += ahead;
  }
  // From there each line is loaded whole and once: the bytes one further
  // come from it and the next line by a two-source byte permute. A 64-byte
  // load across two lines, one per step, cost the pass about half its speed
  // over memory.
  const __m512i oneFurther = _mm512_loadu_si512(kOneFurther.data());
  while (to - q >= 4 * kBlock && capacity - n >= 2 * kBlock) {
    if (to - q > kPrefetchAhead)
      _mm_prefetch(reinterpret_cast<const char*>(base + q + kPrefetchAhead), _MM_HINT_T0);
    const __m512i line = _mm512_load_si512(base + q);
    const __m512i next = _mm512_load_si512(base + q + 2 * kBlock);
    const std::uint64_t hits =
        BucketBlockAvx512<kTwoGroups>(held, line, _mm512_permutex2var_epi8(line, oneFurther, next));
    n = RunSecondStage<kForm>(hits, base, pairs, q, out, n, through);
    q += 2 * kBlock;
  }
  // The last line, which has no next to read.
  if (to - q >= 2 * kBlock && capacity - n >= 2 * kBlock) {
    const std::uint64_t hits = BucketsAtAvx512<kTwoGroups>(held, base + q, ~__mmask64{0});
    n = RunSecondStage<kForm>(hits, base, pairs, q, out, n, through);
    q += 2 * kBlock;
  }
  if (to - q >= kBlock && capacity - n >= kBlock) {
    // Half a step.
    const std::uint64_t hits = BucketsAtAvx512<kTwoGroups>(held, base + q, 0xFFFFFFFF);
    n = RunSecondStage<kForm>(hits, base, pairs, q, out, n, through);
    q += kBlock;
  }
  if constexpr (kForm > 0) n = KeepAnchored(base, pairs, out, n);
  *passed += through;
  *count = n;
  return q;
}

struct Nibbles128 {
  __m128i lo0, hi0, lo1, hi1;
};

// 16 positions at a time the mixed nibbles would cost more than the
// positions they keep back: four shuffles per group (see PairFilter). Each
// table is read where it lies (32 bytes, both lanes the same 16): the SSE
// shuffle overwrites its table, so one held in a register is copied first,
// and holding them spills the loop's other values.
LW_FILTER_SSSE3 LW_FILTER_INLINE __m128i Table128(const std::uint8_t* g, int i) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + 32 * i));
}

LW_FILTER_SSSE3 LW_FILTER_INLINE __m128i GroupSsse3(const std::uint8_t* g, const Nibbles128& x) {
  return _mm_and_si128(_mm_and_si128(_mm_shuffle_epi8(Table128(g, 0), x.lo0),
                                     _mm_shuffle_epi8(Table128(g, 1), x.hi0)),
                       _mm_and_si128(_mm_shuffle_epi8(Table128(g, 2), x.lo1),
                                     _mm_shuffle_epi8(Table128(g, 3), x.hi1)));
}

template <bool kTwoGroups>
LW_FILTER_SSSE3 LW_FILTER_INLINE std::uint32_t BucketHalfSsse3(const std::uint8_t* tables,
                                                               const std::uint8_t* at) {
  const __m128i low = _mm_set1_epi8(0x0F);
  const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
  Nibbles128 x;
  x.lo0 = _mm_and_si128(x0, low);
  x.hi0 = _mm_and_si128(_mm_srli_epi16(x0, 4), low);
  x.lo1 = _mm_and_si128(x1, low);
  x.hi1 = _mm_and_si128(_mm_srli_epi16(x1, 4), low);
  __m128i any = GroupSsse3(tables, x);
  if constexpr (kTwoGroups) any = _mm_or_si128(any, GroupSsse3(tables + 32 * kTables, x));
  return ~static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128()))) &
         0xFFFF;
}

// The bucket filter 16 positions at a time, for processors without AVX2.
template <bool kTwoGroups, int kForm>
LW_FILTER_SSSE3 std::size_t FindInBucketsSsse3(const std::uint8_t* tables,
                                               const std::uint64_t* pairs, const std::uint8_t* base,
                                               std::size_t from, std::size_t to, std::size_t* out,
                                               std::size_t capacity, std::size_t* count,
                                               std::size_t* passed) {
  std::size_t n = 0, through = 0;
  std::size_t q = from;
  // Batched, 64 positions go to one gather: its fixed cost is per call.
  while (kForm > 0 && to - q >= 2 * kBlock && capacity - n >= 2 * kBlock) {
    if (to - q > kPrefetchAhead)
      _mm_prefetch(reinterpret_cast<const char*>(base + q + kPrefetchAhead), _MM_HINT_T0);
    const std::uint8_t* t = tables;
    std::uint64_t hits = 0;
    for (unsigned h = 0; h < 4; ++h)
      hits |= static_cast<std::uint64_t>(BucketHalfSsse3<kTwoGroups>(t, base + q + 16 * h))
              << (16 * h);
    n = RunSecondStage<kForm>(hits, base, pairs, q, out, n, through);
    q += 2 * kBlock;
  }
  while (to - q >= kBlock && capacity - n >= kBlock) {
    if (to - q > kPrefetchAhead)
      _mm_prefetch(reinterpret_cast<const char*>(base + q + kPrefetchAhead), _MM_HINT_T0);
    const std::uint8_t* t = tables;
    const std::uint64_t hits = BucketHalfSsse3<kTwoGroups>(t, base + q) |
                               (BucketHalfSsse3<kTwoGroups>(t, base + q + 16) << 16);
    n = RunSecondStage<kForm>(hits, base, pairs, q, out, n, through);
    q += kBlock;
  }
  if constexpr (kForm > 0) n = KeepAnchored(base, pairs, out, n);
  *passed += through;
  *count = n;
  return q;
}

template <int kForm>
std::size_t FindInCoverSse2(const std::uint8_t* cover, std::size_t coverSize,
                            const std::uint64_t* pairs, const std::uint8_t* base, std::size_t from,
                            std::size_t to, std::size_t* out, std::size_t capacity,
                            std::size_t* count, std::size_t* passed) {
  std::size_t n = 0, through = 0;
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
    const std::uint64_t hits = static_cast<std::uint32_t>(_mm_movemask_epi8(hitA)) |
                               (static_cast<std::uint32_t>(_mm_movemask_epi8(hitB)) << 16);
    n = RunSecondStage<kForm>(hits, base, pairs, q, out, n, through);
    q += kBlock;
  }
  if constexpr (kForm > 0) n = KeepAnchored(base, pairs, out, n);
  *passed += through;
  *count = n;
  return q;
}

using BucketFind = std::size_t (*)(const std::uint8_t*, const std::uint64_t*, const std::uint8_t*,
                                   std::size_t, std::size_t, std::size_t*, std::size_t,
                                   std::size_t*, std::size_t*);

// The instance for the second stage's form (fixed writes, 0 per block).
template <BucketFind kPerBlock, BucketFind kFew, BucketFind kMany>
BucketFind PickForm(int fixed) {
  return fixed == 2 ? kFew : fixed == 4 ? kMany : kPerBlock;
}

#endif

// What a position that passes the first stage costs, against one that holds
// an anchor's pair and so has its signatures looked at: about a bitmap
// lookup, against that and the walk over the pair's anchors.
constexpr float kPassCost = 1;
constexpr float kAnchoredCost = 4;
// What the second group of eight buckets costs every position, in the same
// units (its six shuffles, against a position let through): it is opened
// only when the first group's buckets would let more than that through.
// Measured with the batched second stage, where a pass costs little: one
// group then wins over the table's signatures on MSVC and GCC/clang code.
constexpr float kGroupCost = 0.003f;
// The share of positions let through the first stage from which the second
// batches. Measured: batched wins over real code of both compilers with the
// table's signatures (1.8% and 0.35% let through) and over the filler,
// the test per block with ten signatures (0.007 to 0.07%).
constexpr double kBatchedFrom = 1.0 / 1024;
// Below this share a batched block usually holds one or two positions (with
// the mixed nibbles over MSVC code, 1.1 a block), and two fixed writes beat
// four; above it (2.8% of positions without them, 1.8 a block) the loop for
// a third would run too often.
constexpr double kFewFrom = 1.0 / 48;
// Anchors weighed per signature: its rarest pairs.
constexpr std::size_t kCandidates = 8;

// One bucket while anchors are placed: its nibble sets, and the sums of the
// pair shares against the bytes they let through (row[f]: over the second
// bytes, col[s]: over the first).
struct Building {
  std::uint16_t nibbles[4] = {};
  float row[256] = {};
  float col[256] = {};
};

// into[i] += from[i] over a bucket's 256 sums; the two never overlap, which
// lets the compiler add several at once.
void AddRow(float* __restrict into, const float* __restrict from) {
  for (int i = 0; i < 256; ++i) into[i] += from[i];
}

// Bytes a bucket would let through anew.
struct NewBytes {
  std::uint8_t byte[32];
  int count = 0;
};

// The bytes that nibble sets (low, high) let through once the nibbles of
// `byte` are added, and did not before.
NewBytes Added(std::uint16_t low, std::uint16_t high, std::uint8_t byte) {
  NewBytes out;
  const int lo = byte & 15, hi = byte >> 4;
  const bool newLow = (low >> lo & 1) == 0, newHigh = (high >> hi & 1) == 0;
  const auto highs = static_cast<std::uint16_t>(high | 1u << hi);
  if (newLow)
    for (unsigned h = highs; h != 0; h &= h - 1)
      out.byte[out.count++] = static_cast<std::uint8_t>(std::countr_zero(h) << 4 | lo);
  // With a new low nibble the byte itself is already in: the old lows only.
  if (newHigh)
    for (unsigned l = low; l != 0; l &= l - 1)
      out.byte[out.count++] = static_cast<std::uint8_t>(hi << 4 | std::countr_zero(l));
  return out;
}

}  // namespace

FilterKind BestFilterKind() {
  if (CpuHasAvx512Vbmi()) return FilterKind::kBuckets64;
  return CpuHasAvx2() || CpuHasSsse3() ? FilterKind::kBuckets : FilterKind::kCover;
}

PairFilter::PairFilter(FilterKind kind, const std::vector<AnchorChoice>& choices,
                       const CodeShares& shares)
    : kind_(kind), pairs_(65536 / 64, 0) {
  chosen_.assign(choices.size(), 0);
  // Without AVX-512 the widest filter is the AVX2 one; only that looks at
  // the mixed nibbles.
  if (kind_ == FilterKind::kBuckets64 && !CpuHasAvx512Vbmi()) kind_ = FilterKind::kBuckets;
  wide_ = kind_ == FilterKind::kBuckets64;
  mixed_ = kind_ == FilterKind::kBuckets && CpuHasAvx2();
  if (kind_ == FilterKind::kCover)
    BuildCover(choices, shares);
  else
    BuildBuckets(choices, shares);
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const std::uint16_t key = choices[i].keys[chosen_[i]];
    pairs_[key >> 6] |= std::uint64_t{1} << (key & 63);
  }
}

void PairFilter::BuildCover(const std::vector<AnchorChoice>& choices, const CodeShares& shares) {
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
}

void PairFilter::BuildBuckets(const std::vector<AnchorChoice>& choices, const CodeShares& shares) {
  // The shares by key (first | second << 8) and by first byte (first * 256 +
  // second), so that both sums below run along memory.
  std::vector<float> share(65536), byFirst(65536);
  shares.PairTable(share.data());
  // In tiles of 16 first bytes: a walk down one column at a stride of 1 KiB
  // keeps hitting the same few sets of the first-level cache.
  for (int f0 = 0; f0 < 256; f0 += 16)
    for (int v = 0; v < 256; ++v)
      for (int f = f0; f < f0 + 16; ++f) byFirst[f * 256 + v] = share[f | v << 8];

  // Each signature's rarest distinct pairs (ties: the earliest offset).
  std::vector<std::vector<std::size_t>> candidates(choices.size());
  std::vector<float> rarest(choices.size());
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const AnchorChoice& c = choices[i];
    std::vector<std::size_t>& list = candidates[i];
    for (std::size_t k = 0; k < c.keys.size(); ++k) {
      bool seen = false;
      for (std::size_t j : list) seen = seen || c.keys[j] == c.keys[k];
      if (!seen) list.push_back(k);
    }
    std::stable_sort(list.begin(), list.end(), [&](std::size_t a, std::size_t b) {
      return share[c.keys[a]] < share[c.keys[b]];
    });
    if (list.size() > kCandidates) list.resize(kCandidates);
    rarest[i] = share[c.keys[list.front()]];
  }
  // The signatures with only common pairs first, while the buckets are
  // empty; the rare ones then fit in wherever they add least.
  std::vector<std::size_t> order(choices.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return rarest[a] > rarest[b]; });

  std::vector<Building> buckets(kBuckets);
  std::vector<int> bucketOf(choices.size(), 0);
  int used = 0;  // buckets [0, used) hold anchors; the rest are alike
  std::vector<std::uint64_t> taken(65536 / 64, 0);
  for (std::size_t i : order) {
    const AnchorChoice& c = choices[i];
    float bestCost = 0;
    std::size_t bestK = candidates[i].front();
    int bestBucket = -1;
    NewBytes bestFirsts, bestSeconds;
    for (std::size_t k : candidates[i]) {
      const std::uint16_t key = c.keys[k];
      const std::uint8_t f = First(key), s = Second(key);
      // A pair another signature anchors on adds no positions of its own.
      const float anchored = kAnchoredCost * (InPairs(taken.data(), key) ? 0 : share[key]);
      if (bestBucket >= 0 && anchored >= bestCost) continue;
      for (int b = 0; b < std::min(used + 1, kBuckets); ++b) {
        const Building& bucket = buckets[b];
        const NewBytes firsts = Added(bucket.nibbles[0], bucket.nibbles[1], f);
        const NewBytes seconds = Added(bucket.nibbles[2], bucket.nibbles[3], s);
        // The pairs the bucket lets through anew: new first bytes against
        // the old second ones, the old first against the new second, and
        // new against new (skipped once the cost is past the best).
        float added = 0;
        for (int x = 0; x < firsts.count; ++x) added += bucket.row[firsts.byte[x]];
        for (int y = 0; y < seconds.count; ++y) added += bucket.col[seconds.byte[y]];
        const float opening = b >= 8 && used <= 8 ? kGroupCost : 0.0f;
        if (bestBucket >= 0 && anchored + kPassCost * added + opening >= bestCost) continue;
        for (int x = 0; x < firsts.count; ++x) {
          const float* from = &byFirst[firsts.byte[x] * 256];
          for (int y = 0; y < seconds.count; ++y) added += from[seconds.byte[y]];
        }
        const float cost = anchored + kPassCost * added + (b >= 8 && used <= 8 ? kGroupCost : 0.0f);
        if (bestBucket < 0 || cost < bestCost) {
          bestCost = cost;
          bestK = k;
          bestBucket = b;
          bestFirsts = firsts;
          bestSeconds = seconds;
        }
      }
    }
    chosen_[i] = bestK;
    bucketOf[i] = bestBucket;
    used = std::max(used, bestBucket + 1);
    const std::uint16_t key = c.keys[bestK];
    taken[key >> 6] |= std::uint64_t{1} << (key & 63);
    Building& bucket = buckets[bestBucket];
    const std::uint8_t f = First(key), s = Second(key);
    bucket.nibbles[0] = static_cast<std::uint16_t>(bucket.nibbles[0] | 1u << (f & 15));
    bucket.nibbles[1] = static_cast<std::uint16_t>(bucket.nibbles[1] | 1u << (f >> 4));
    bucket.nibbles[2] = static_cast<std::uint16_t>(bucket.nibbles[2] | 1u << (s & 15));
    bucket.nibbles[3] = static_cast<std::uint16_t>(bucket.nibbles[3] | 1u << (s >> 4));
    for (int x = 0; x < bestFirsts.count; ++x) {
      const float* from = &byFirst[bestFirsts.byte[x] * 256];
      AddRow(bucket.col, from);
    }
    for (int y = 0; y < bestSeconds.count; ++y) {
      const float* to = &share[bestSeconds.byte[y] << 8];
      AddRow(bucket.row, to);
    }
  }
  for (int b = 0; b < kBuckets; ++b) {
    if (buckets[b].nibbles[0] != 0) ++buckets_;
    if (buckets[b].nibbles[0] != 0 && b >= 8) twoGroups_ = true;
    for (int t = 0; t < 4; ++t) {
      for (int v = 0; v < 16; ++v) {
        if ((buckets[b].nibbles[t] >> v & 1) == 0) continue;
        std::uint8_t* table = nibbles_[b / 8][t];
        table[v] = static_cast<std::uint8_t>(table[v] | 1u << (b % 8));
        table[16 + v] = static_cast<std::uint8_t>(table[16 + v] | 1u << (b % 8));
      }
    }
  }
  // The mixed nibbles, and the six-bit tables, come from each bucket's
  // pairs themselves.
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const std::uint16_t key = choices[i].keys[chosen_[i]];
    const int b = bucketOf[i];
    const auto bit = static_cast<std::uint8_t>(1u << (b % 8));
    for (int t = 0; t < 2; ++t) {
      const int v = Mixed(First(key), Second(key), t);
      std::uint8_t* table = nibbles_[b / 8][4 + t];
      table[v] |= bit;
      table[16 + v] |= bit;
    }
    for (int t = 0; t < kTables; ++t) sixes_[b / 8][t][Six(First(key), Second(key), t)] |= bit;
  }
}

void PairFilter::ChooseSecondStage(
    SecondStage use, const std::vector<std::pair<const std::uint8_t*, std::size_t>>& samples) {
  fixed_ = 0;
  if (use == SecondStage::kPerBlock) return;
  std::size_t positions = 0, passed = 0;
  std::size_t out[512];
  for (const auto& [data, size] : samples) {
    if (size < 2) continue;
    std::size_t q = 0, count = 0;
    for (;;) {
      const std::size_t next = Find(data, q, size - 1, out, std::size(out), &count, &passed);
      if (next == q) break;
      q = next;
    }
    positions += q;
  }
  const double share =
      positions == 0 ? 0 : static_cast<double>(passed) / static_cast<double>(positions);
  if (use == SecondStage::kChosen && share < kBatchedFrom) return;
  fixed_ = share < kFewFrom ? 2 : 4;
}

bool PairFilter::PassesFirstStage(std::uint8_t first, std::uint8_t second) const {
  if (kind_ == FilterKind::kCover) return coverSet_[first];
  if (wide_) {
    for (const auto& group : sixes_) {
      std::uint8_t held = 0xFF;
      for (int t = 0; t < kTables; ++t) held &= group[t][Six(first, second, t)];
      if (held != 0) return true;
    }
    return false;
  }
  for (const auto& group : nibbles_) {
    std::uint8_t held =
        group[0][first & 15] & group[1][first >> 4] & group[2][second & 15] & group[3][second >> 4];
    if (mixed_) held &= group[4][Mixed(first, second, 0)] & group[5][Mixed(first, second, 1)];
    if (held != 0) return true;
  }
  return false;
}

bool PairFilter::Passes(std::uint8_t first, std::uint8_t second) const {
  return PassesFirstStage(first, second) &&
         InPairs(pairs_.data(), static_cast<std::uint16_t>(first | second << 8));
}

std::size_t PairFilter::Find(const std::uint8_t* base, std::size_t from, std::size_t to,
                             std::size_t* out, std::size_t capacity, std::size_t* count,
                             std::size_t* passed) const {
  *count = 0;
  std::size_t ignored = 0;
  if (!passed) passed = &ignored;
  if (from >= to) return from;
#if LW_FILTER_X86_64
  if (kind_ == FilterKind::kCover)
    return (fixed_ == 2   ? FindInCoverSse2<2>
            : fixed_ == 4 ? FindInCoverSse2<4>
                          : FindInCoverSse2<0>)(cover_.data(), cover_.size(), pairs_.data(), base,
                                                from, to, out, capacity, count, passed);
  if (wide_) {
    auto* find = twoGroups_ ? PickForm<FindInBucketsAvx512<true, 0>, FindInBucketsAvx512<true, 2>,
                                       FindInBucketsAvx512<true, 4>>(fixed_)
                            : PickForm<FindInBucketsAvx512<false, 0>, FindInBucketsAvx512<false, 2>,
                                       FindInBucketsAvx512<false, 4>>(fixed_);
    return find(sixes_[0][0], pairs_.data(), base, from, to, out, capacity, count, passed);
  }
  if (kind_ == FilterKind::kBuckets && CpuHasAvx2()) {
    auto* find = twoGroups_ ? PickForm<FindInBucketsAvx2<true, 0>, FindInBucketsAvx2<true, 2>,
                                       FindInBucketsAvx2<true, 4>>(fixed_)
                            : PickForm<FindInBucketsAvx2<false, 0>, FindInBucketsAvx2<false, 2>,
                                       FindInBucketsAvx2<false, 4>>(fixed_);
    return find(nibbles_[0][0], pairs_.data(), base, from, to, out, capacity, count, passed);
  }
  if (CpuHasSsse3()) {
    auto* find = twoGroups_ ? PickForm<FindInBucketsSsse3<true, 0>, FindInBucketsSsse3<true, 2>,
                                       FindInBucketsSsse3<true, 4>>(fixed_)
                            : PickForm<FindInBucketsSsse3<false, 0>, FindInBucketsSsse3<false, 2>,
                                       FindInBucketsSsse3<false, 4>>(fixed_);
    return find(nibbles_[0][0], pairs_.data(), base, from, to, out, capacity, count, passed);
  }
#endif
  // Without a byte shuffle: the same decisions, one position at a time.
  std::size_t n = 0;
  std::size_t q = from;
  while (to - q >= kBlock && capacity - n >= kBlock) {
    for (std::size_t k = q; k < q + kBlock; ++k) {
      if (!PassesFirstStage(base[k], base[k + 1])) continue;
      ++*passed;
      if (Passes(base[k], base[k + 1])) out[n++] = k;
    }
    q += kBlock;
  }
  *count = n;
  return q;
}

}  // namespace lw::address::detail

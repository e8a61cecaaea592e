/*
 * Finds the next start position where a signature matches, comparing two of its literal bytes at
 * many positions at once and checking the others only where both agree. ScanIn builds one
 * CompiledPattern per scan, which ranks the literals by a fixed weight table, then calls a finder
 * again from one past each hit. The finders only read that pattern and return the same lowest
 * position; they differ in how many positions they take per step. They trust their caller for
 * bounds: below `to`, every position must have its whole pattern readable, which ScanIn ensures
 * through ValidPositions.
 */
#include "address/scan_fast.h"

#include <algorithm>
#include <array>
#include <bit>

#include "address/scan.h"

#if defined(__x86_64__) || defined(_M_X64)
#define LW_SCAN_X86_64 1
#include <emmintrin.h>
#include <immintrin.h>
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
// MSVC takes AVX2 intrinsics in any function; nothing to mark.
#define LW_TARGET_AVX2
#define LW_ALWAYS_INLINE __forceinline
#else
// Only this one function is built for AVX2; the rest of the plugin stays at
// the x86-64 baseline and runs on any processor.
#define LW_TARGET_AVX2 __attribute__((target("avx2")))
// Forced inlining folds CheckRest, PrefetchAhead and ScalarLoop into each finder. FindNextAvx2
// relies on it to stay a leaf: an ordinary call to CheckRest would happen inside its vector loop.
#define LW_ALWAYS_INLINE inline __attribute__((always_inline))
#endif
#else
#define LW_SCAN_X86_64 0
#define LW_ALWAYS_INLINE inline
#endif

namespace lw::address {
namespace detail {
namespace {

// Approximate share of each byte value in compiled x86-64 code, per ten
// thousand bytes. Opcodes, REX prefixes, ModRM/SIB bytes and small
// displacements are common; most other values are rare. The exact figures
// matter little: they only pick which two literal bytes filter.
constexpr std::array<std::uint16_t, 256> MakeWeights() {
  std::array<std::uint16_t, 256> w{};
  // Unlisted values get 12, below the lowest listed weight of 30, so an unlisted byte is always
  // preferred as an anchor over a listed one.
  for (auto& x : w) x = 12;
  struct Known {
    std::uint8_t byte;
    std::uint16_t weight;
  };
  constexpr Known known[] = {
      {0x00, 1100}, {0x48, 720}, {0x8B, 600}, {0xFF, 430}, {0x89, 350}, {0xE8, 290}, {0x24, 300},
      {0x0F, 270},  {0x8D, 250}, {0x44, 240}, {0x4C, 220}, {0xCC, 200}, {0x83, 200}, {0x01, 190},
      {0x41, 180},  {0xC0, 170}, {0x85, 150}, {0x74, 150}, {0x10, 150}, {0x20, 150}, {0x08, 150},
      {0x40, 120},  {0x45, 120}, {0x49, 120}, {0x33, 110}, {0x75, 110}, {0x28, 100}, {0xEB, 90},
      {0x30, 90},   {0x5C, 90},  {0x18, 90},  {0x4D, 80},  {0xC3, 80},  {0x84, 80},  {0x50, 80},
      {0x05, 80},   {0x0D, 80},  {0x02, 80},  {0x03, 80},  {0x04, 80},  {0x38, 70},  {0xC7, 70},
      {0x15, 70},   {0x80, 70},  {0x3B, 60},  {0x54, 60},  {0x58, 60},  {0xF3, 60},  {0xC8, 60},
      {0xC1, 60},   {0x90, 60},  {0x11, 50},  {0xC6, 50},  {0xD8, 50},  {0xD0, 50},  {0xD9, 50},
      {0xCF, 50},   {0xF8, 50},  {0xF0, 50},  {0x57, 50},  {0x53, 50},  {0x14, 50},  {0x0C, 50},
      {0xFE, 50},   {0x1D, 40},  {0x35, 40},  {0x3D, 40},  {0x07, 40},  {0x06, 40},  {0xCB, 40},
      {0xE0, 40},   {0xB8, 40},  {0x56, 40},  {0x55, 40},  {0x5B, 40},  {0x5F, 40},  {0x7C, 40},
      {0x6C, 40},   {0x70, 40},  {0x60, 40},  {0x68, 40},  {0x78, 40},  {0x09, 40},  {0xF6, 40},
      {0x29, 40},   {0xBA, 30},  {0x5E, 30},  {0x5D, 30},  {0x2B, 30},  {0x63, 30},  {0x43, 30},
      {0x42, 30},   {0x47, 30},  {0x46, 30},  {0x4B, 30},  {0x4E, 30},  {0xE9, 30},  {0x7F, 30},
      {0x0B, 30},   {0x12, 30},  {0x16, 30},  {0x1F, 30},  {0x25, 30},  {0x2C, 30},  {0x39, 30},
      {0x3C, 30},   {0x64, 30},  {0x66, 30},  {0xF2, 30},  {0xD2, 30},  {0xDB, 30},  {0xE4, 30},
      {0xF7, 30},   {0xFB, 30},
  };
  for (const Known& k : known) w[k.byte] = k.weight;
  return w;
}

constexpr std::array<std::uint16_t, 256> kWeights = MakeWeights();

// The literal bytes other than the anchors, at p.
LW_ALWAYS_INLINE bool CheckRest(const std::uint8_t* p, const std::uint32_t* offsets,
                                const std::uint8_t* values, std::size_t count) {
  // The values come rarest first, so a false candidate usually fails on the first compare. With a
  // count of 0 the answer is true: a pattern of one or two literals is fully decided by its
  // anchors.
  for (std::size_t i = 0; i < count; ++i) {
    if (p[offsets[i]] != values[i]) return false;
  }
  return true;
}

// One position, anchors first.
LW_ALWAYS_INLINE bool CheckAt(const CompiledPattern& cp, const std::uint8_t* p) {
  // Needs at least one anchor. With none, the default entries would demand a zero byte at offset
  // 0, so the finders answer wildcard-only patterns before they get here.
  return p[cp.anchorOffset[0]] == cp.anchorByte[0] && p[cp.anchorOffset[1]] == cp.anchorByte[1] &&
         CheckRest(p, cp.checkOffset.data(), cp.checkByte.data(), cp.checkOffset.size());
}

LW_ALWAYS_INLINE std::size_t ScalarLoop(const CompiledPattern& cp, const std::uint8_t* base,
                                        std::size_t from, std::size_t to) {
  for (std::size_t k = from; k < to; ++k) {
    if (CheckAt(cp, base + k)) return k;
  }
  return to;
}

#if LW_SCAN_X86_64
// How far ahead of the compare the next lines are asked for. The scans are
// bound by memory; the hardware's own prefetch alone leaves bandwidth unused.
constexpr std::size_t kPrefetchAhead = 16384;

LW_ALWAYS_INLINE void PrefetchAhead(const std::uint8_t* at, std::size_t k, std::size_t to) {
  // One request per 64-position step. The test keeps the requested address at the anchor byte of a
  // position still below `to`; near the end nothing more is asked for.
  if (to - k > kPrefetchAhead)
    _mm_prefetch(reinterpret_cast<const char*>(at + k + kPrefetchAhead), _MM_HINT_T0);
}
#endif

}  // namespace

std::uint16_t X86ByteWeight(std::uint8_t byte) { return kWeights[byte]; }

CompiledPattern::CompiledPattern(const SignaturePattern& pattern) {
  struct Literal {
    std::uint32_t offset;
    std::uint8_t byte;
  };
  std::vector<Literal> literals;
  for (std::size_t i = 0; i < pattern.length; ++i) {
    if (pattern.mask[i] != '?')
      literals.push_back(
          {static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(pattern.bytes[i])});
  }
  // Rarest first; among equals the earlier position, so the choice is stable.
  std::stable_sort(literals.begin(), literals.end(), [](const Literal& a, const Literal& b) {
    return kWeights[a.byte] < kWeights[b.byte];
  });
  anchorCount = static_cast<int>(std::min<std::size_t>(literals.size(), 2));
  if (anchorCount >= 1) {
    // Both entries are filled first, so a lone literal is simply compared twice and the finders
    // need no separate path for it.
    anchorOffset[0] = anchorOffset[1] = literals[0].offset;
    anchorByte[0] = anchorByte[1] = literals[0].byte;
  }
  if (anchorCount == 2) {
    anchorOffset[1] = literals[1].offset;
    anchorByte[1] = literals[1].byte;
  }
  // Starts behind the anchors, which the finders have already compared by the time they call
  // CheckRest.
  for (std::size_t i = static_cast<std::size_t>(anchorCount); i < literals.size(); ++i) {
    checkOffset.push_back(literals[i].offset);
    checkByte.push_back(literals[i].byte);
  }
}

std::size_t FindNextScalar(const CompiledPattern& cp, const std::uint8_t* base, std::size_t from,
                           std::size_t to) {
  if (from >= to) return to;
  // Without literals every position matches, so the lowest one is `from` itself. The range test
  // has to come first, or an empty range would report a match.
  if (cp.anchorCount == 0) return from;
  return ScalarLoop(cp, base, from, to);
}

#if LW_SCAN_X86_64

std::size_t FindNextSse2(const CompiledPattern& cp, const std::uint8_t* base, std::size_t from,
                         std::size_t to) {
  if (from >= to) return to;
  if (cp.anchorCount == 0) return from;
  const __m128i want0 = _mm_set1_epi8(static_cast<char>(cp.anchorByte[0]));
  const __m128i want1 = _mm_set1_epi8(static_cast<char>(cp.anchorByte[1]));
  // Each pointer is shifted by its anchor's offset, so loading at at0 + k and at1 + k lines both
  // anchors up on the same start: byte i of either load belongs to start k + i.
  const std::uint8_t* at0 = base + cp.anchorOffset[0];
  const std::uint8_t* at1 = base + cp.anchorOffset[1];
  const std::uint32_t* offsets = cp.checkOffset.data();
  const std::uint8_t* values = cp.checkByte.data();
  const std::size_t count = cp.checkOffset.size();
  auto block = [&](std::size_t at) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at0 + at));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at1 + at));
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, want0), _mm_cmpeq_epi8(b, want1)))));
  };
  // k never passes `to`: each loop steps only by as many positions as it has seen remain, so the
  // unsigned to - k cannot wrap.
  std::size_t k = from;
  // Positions k .. k+63 are all below `to`, so every byte loaded lies inside
  // some valid position's pattern.
  while (to - k >= 64) {
    PrefetchAhead(at0, k, to);
    // Each 16-bit mask is shifted to its place, so bit n stands for start k + n. With k = 128, a
    // hit at byte 5 of the third block is bit 37, start 165.
    std::uint64_t hits =
        block(k) | (block(k + 16) << 16) | (block(k + 32) << 32) | (block(k + 48) << 48);
    // Lowest bit first, so the first candidate to pass is the lowest match. For hits 0x28, start k
    // + 3 is tried; if it fails, 0x28 & 0x27 leaves 0x20, and k + 5 is next.
    while (hits != 0) {
      std::size_t bit = static_cast<std::size_t>(std::countr_zero(hits));
      if (CheckRest(base + k + bit, offsets, values, count)) return k + bit;
      hits &= hits - 1;
    }
    k += 64;
  }
  // Fewer than 64 positions are left here. Of 100 positions, 64 went through the loop above, two
  // rounds here take 32, and ScalarLoop takes the last 4, where a full load could read past the
  // valid patterns.
  while (to - k >= 16) {
    std::uint64_t hits = block(k);
    while (hits != 0) {
      std::size_t bit = static_cast<std::size_t>(std::countr_zero(hits));
      if (CheckRest(base + k + bit, offsets, values, count)) return k + bit;
      hits &= hits - 1;
    }
    k += 16;
  }
  return ScalarLoop(cp, base, k, to);
}

// A leaf: nothing is called while YMM values are live (the Win64 convention
// keeps only their low halves across calls, and some compilers cannot align
// a spilled YMM slot on that stack).
LW_TARGET_AVX2 std::size_t FindNextAvx2(const CompiledPattern& cp, const std::uint8_t* base,
                                        std::size_t from, std::size_t to) {
  // Nothing here tests the processor. FinderFor chooses this function only when CpuHasAvx2() is
  // true; on a processor without AVX2 its instructions would fault.
  if (from >= to) return to;
  if (cp.anchorCount == 0) return from;
  const __m256i want0 = _mm256_set1_epi8(static_cast<char>(cp.anchorByte[0]));
  const __m256i want1 = _mm256_set1_epi8(static_cast<char>(cp.anchorByte[1]));
  const std::uint8_t* at0 = base + cp.anchorOffset[0];
  const std::uint8_t* at1 = base + cp.anchorOffset[1];
  const std::uint32_t* offsets = cp.checkOffset.data();
  const std::uint8_t* values = cp.checkByte.data();
  const std::size_t count = cp.checkOffset.size();
  std::size_t k = from;
  while (to - k >= 64) {
    PrefetchAhead(at0, k, to);
    __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at0 + k));
    __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at1 + k));
    __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at0 + k + 32));
    __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at1 + k + 32));
    auto lo = static_cast<std::uint32_t>(_mm256_movemask_epi8(
        _mm256_and_si256(_mm256_cmpeq_epi8(a0, want0), _mm256_cmpeq_epi8(b0, want1))));
    auto hi = static_cast<std::uint32_t>(_mm256_movemask_epi8(
        _mm256_and_si256(_mm256_cmpeq_epi8(a1, want0), _mm256_cmpeq_epi8(b1, want1))));
    // Both halves are already unsigned 32-bit values. A mask with bit 31 set is a negative int,
    // and widening that directly would set bits 32 to 63 as false candidates.
    std::uint64_t hits = lo | (static_cast<std::uint64_t>(hi) << 32);
    while (hits != 0) {
      std::size_t bit = static_cast<std::size_t>(std::countr_zero(hits));
      if (CheckRest(base + k + bit, offsets, values, count)) return k + bit;
      hits &= hits - 1;
    }
    k += 64;
  }
  // Runs at most once, since fewer than 64 positions remain; up to 31 are then left for
  // ScalarLoop.
  while (to - k >= 32) {
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at0 + k));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at1 + k));
    auto hits = static_cast<std::uint32_t>(_mm256_movemask_epi8(
        _mm256_and_si256(_mm256_cmpeq_epi8(a, want0), _mm256_cmpeq_epi8(b, want1))));
    while (hits != 0) {
      std::size_t bit = static_cast<std::size_t>(std::countr_zero(hits));
      if (CheckRest(base + k + bit, offsets, values, count)) return k + bit;
      hits &= hits - 1;
    }
    k += 32;
  }
  return ScalarLoop(cp, base, k, to);
}

#else

// Off x86-64 both vector names forward to the scalar search, so FinderFor can return either one
// and the matches stay the same.
std::size_t FindNextSse2(const CompiledPattern& cp, const std::uint8_t* base, std::size_t from,
                         std::size_t to) {
  return FindNextScalar(cp, base, from, to);
}

std::size_t FindNextAvx2(const CompiledPattern& cp, const std::uint8_t* base, std::size_t from,
                         std::size_t to) {
  return FindNextScalar(cp, base, from, to);
}

#endif

}  // namespace detail

}  // namespace lw::address

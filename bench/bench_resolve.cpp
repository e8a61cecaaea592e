// Cold resolution of the whole entry-point table and the five hook sites over
// a 64 MiB image of x86-64 code, with the plain byte-by-byte scan, with the
// plugin's one-pass search, and one vector read of the image up to the last
// first match (the floor of any scan); a warm start from the address cache
// file; and how the one pass scales with the image and the signatures. Every
// run of the search is checked against the plain walk and aborts if any
// first match or memo entry differs, or if the one pass left any signature to
// a scan of its own.
//
// Each benchmark runs over the simulator's code-like filler (/filler) and,
// when LW_BENCH_CODE names a file of real x86-64 code, over that code
// (/real); see README.md beside this file.
#include <benchmark/benchmark.h>
#include <immintrin.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "address/cache_session.h"
#include "address/cpu_features.h"
#include "address/entry_table.h"
#include "address/resolve_context.h"
#include "address/scan_batch.h"
#include "address/scan_filter.h"
#include "address/x86_frequencies.h"
#include "bench_image.h"
#include "patch/hook_sites.h"
#include "plugin/install_hooks.h"

namespace {

using bench::CodeSource;
using lw::address::ResolverContext;
using lw::address::ScanMethod;
using lw::address::SignatureMatchMemo;
using lw::address::SignaturePattern;

using MemoContents = std::vector<std::pair<std::uint64_t, std::uintptr_t>>;

struct Outcome {
  std::vector<std::uintptr_t> slots;
  std::vector<std::uintptr_t> hooks;
  MemoContents memo;
  bool operator==(const Outcome&) const = default;
};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "bench_resolve: %s\n", what);
  std::abort();
}

bool Available(benchmark::State& state, CodeSource source) {
  if (source == CodeSource::kFile && bench::CodeFile().empty()) {
    state.SkipWithError("LW_BENCH_CODE names no file of code");
    return false;
  }
  return true;
}

bench::PlantedImage& Image(CodeSource source) {
  if (source == CodeSource::kFile) {
    static bench::PlantedImage image(0x1A27E5EEDull, CodeSource::kFile);
    return image;
  }
  static bench::PlantedImage image(0x1A27E5EEDull, CodeSource::kFiller);
  return image;
}

const std::string& CachePath() {
  static const std::string path = [] {
    std::string dir = (std::filesystem::temp_directory_path() / "lw-bench-XXXXXX").string();
    if (!mkdtemp(dir.data())) std::abort();
    return dir + "/Lanternwick.mem";
  }();
  return path;
}

ResolverContext Context(CodeSource source, SignatureMatchMemo& memo, ScanMethod method,
                        bool withCache) {
  static const std::string section = "010A0A30";
  ResolverContext c;
  c.imageBase = Image(source).base();
  c.runtimeVersion = bench::PlantedImage::kRuntimeVersion;
  c.cachePath = withCache ? CachePath().c_str() : nullptr;
  c.section = section.c_str();
  c.memo = &memo;
  c.region = &Image(source).region();
  c.method = method;
  // The image is code and data without PE headers: the bounds cached values
  // are held to are given.
  static lw::address::ImageBounds bounds[2];
  const std::uintptr_t base = Image(source).base();
  const std::size_t code = bench::PlantedImage::kTableSize;
  lw::address::ImageBounds& b = bounds[source == CodeSource::kFile ? 1 : 0];
  b = {base, base + code + bench::PlantedImage::kDataSize, base, base, base + code};
  c.bounds = &b;
  return c;
}

// Every row in table order, then the hook sites, as the load step does: the
// rows' one pass looks for the hook sites too.
void ResolveAll(const ResolverContext& given, std::vector<std::uintptr_t>* hooks) {
  // One read of the cache file for the rows and the sites, one write at most.
  lw::address::CacheSession session(given);
  ResolverContext context = given;
  context.session = &session;
  lw::address::ResolveEntryPointsIn(context, lw::patch::HookSiteSignatures());
  for (std::size_t h = 0; h < 5; ++h) {
    const auto& site = lw::patch::kHookSites[h];
    (*hooks)[h] = lw::address::ResolveAddressIn(context, nullptr, {}, site.pattern, site.offset,
                                                site.displacementOffset, site.instructionLength);
  }
  session.Finish();
}

MemoContents Contents(const SignatureMatchMemo& memo) {
  MemoContents out;
  for (const auto& [key, entry] : memo.Entries()) out.emplace_back(key, entry.address);
  return out;
}

Outcome Collect(const SignatureMatchMemo& memo, const std::vector<std::uintptr_t>& hooks) {
  Outcome o;
  for (const auto& row : lw::address::EntryTable())
    o.slots.push_back(row.slot ? row.slot->Address() : 0);
  o.hooks = hooks;
  o.memo = Contents(memo);
  return o;
}

// Milliseconds spent in `work`, added to *total.
template <class Work>
double Timed(double* total, Work work) {
  auto start = std::chrono::steady_clock::now();
  work();
  double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  *total += ms;
  return ms;
}

void ReportPerPattern(benchmark::State& state, double totalMs, std::size_t patterns) {
  state.counters["patterns"] = static_cast<double>(patterns);
  state.counters["ms_per_pattern"] =
      totalMs / (static_cast<double>(patterns) *
                 static_cast<double>(state.iterations() ? state.iterations() : 1));
}

// The planted addresses, and the memo a cold run must leave: one entry per
// pattern. Checked once against the plain walk, which every run must match.
const Outcome& Reference(CodeSource source) {
  static std::map<CodeSource, Outcome> references;
  if (auto it = references.find(source); it != references.end()) return it->second;
  bench::PlantedImage& image = Image(source);
  SignatureMatchMemo memo;
  std::vector<std::uintptr_t> hooks(5);
  ResolveAll(Context(source, memo, ScanMethod::kPlain, false), &hooks);
  Outcome o = Collect(memo, hooks);
  const auto table = lw::address::EntryTable();
  for (std::size_t i = 0; i < o.slots.size(); ++i) {
    if (o.slots[i] != image.expectedSlots()[i]) {
      std::fprintf(stderr, "row %zu %s: planted 0x%zx, found 0x%zx\n", i + 1,
                   table[i].name ? table[i].name : "(table)",
                   static_cast<std::size_t>(image.expectedSlots()[i] - image.base()),
                   static_cast<std::size_t>(o.slots[i] - image.base()));
    }
  }
  if (o.slots != image.expectedSlots()) Fail("plain scan did not find the planted entries");
  if (o.hooks != image.expectedHooks()) Fail("plain scan did not find the planted hook sites");
  if (o.memo.size() != image.patternCount()) Fail("memo does not hold one entry per pattern");
  return references.emplace(source, std::move(o)).first->second;
}

// One vector read of n bytes in place, no copy: every 32 bytes (16 without
// AVX2) loaded once and folded in, the lines asked for as far ahead as the
// one pass asks for them. The floor of any scan of those bytes.
__attribute__((target("avx2"), noinline)) std::uint64_t ReadAvx2(const std::uint8_t* p,
                                                                 std::size_t n) {
  __m256i a = _mm256_setzero_si256(), b = a, c = a, d = a;
  std::size_t i = 0;
  for (; i + 128 <= n; i += 128) {
    if (n - i > 16384) _mm_prefetch(reinterpret_cast<const char*>(p + i + 16384), _MM_HINT_T0);
    a = _mm256_xor_si256(a, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)));
    b = _mm256_xor_si256(b, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32)));
    c = _mm256_xor_si256(c, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 64)));
    d = _mm256_xor_si256(d, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 96)));
  }
  a = _mm256_xor_si256(_mm256_xor_si256(a, b), _mm256_xor_si256(c, d));
  std::uint64_t folded = static_cast<std::uint64_t>(_mm256_extract_epi64(a, 0)) ^
                         static_cast<std::uint64_t>(_mm256_extract_epi64(a, 1)) ^
                         static_cast<std::uint64_t>(_mm256_extract_epi64(a, 2)) ^
                         static_cast<std::uint64_t>(_mm256_extract_epi64(a, 3));
  for (; i < n; ++i) folded ^= p[i];
  return folded;
}

__attribute__((noinline)) std::uint64_t ReadSse2(const std::uint8_t* p, std::size_t n) {
  __m128i a = _mm_setzero_si128(), b = a, c = a, d = a;
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    if (n - i > 16384) _mm_prefetch(reinterpret_cast<const char*>(p + i + 16384), _MM_HINT_T0);
    a = _mm_xor_si128(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    b = _mm_xor_si128(b, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16)));
    c = _mm_xor_si128(c, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 32)));
    d = _mm_xor_si128(d, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 48)));
  }
  a = _mm_xor_si128(_mm_xor_si128(a, b), _mm_xor_si128(c, d));
  std::uint64_t folded = static_cast<std::uint64_t>(_mm_cvtsi128_si64(a)) ^
                         static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(a, a)));
  for (; i < n; ++i) folded ^= p[i];
  return folded;
}

std::uint64_t VectorRead(std::uintptr_t address, std::size_t n) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(address);
  return lw::address::CpuHasAvx2() ? ReadAvx2(p, n) : ReadSse2(p, n);
}

// The bytes a scan must read at least: up to the end of the last first match.
std::size_t LimitBytes(std::uintptr_t base, const MemoContents& memo, std::size_t longest) {
  std::uintptr_t last = base;
  for (const auto& [key, address] : memo) last = std::max(last, address);
  return static_cast<std::size_t>(last - base) + longest;
}

// The search's own runs are held to finding every signature in the one pass:
// a signature it missed would be found again by a scan of its own, which
// gives the same results and shows only in the time. Each run of a one-pass
// search is followed by the floor, a vector read of the same bytes, so that
// the two are measured side by side and their ratio comes from one run.
void ColdResolution(benchmark::State& state, CodeSource source, ScanMethod method) {
  if (!Available(state, source)) return;
  const Outcome& reference = Reference(source);
  const bool onePass = method != ScanMethod::kPlain;
  const std::size_t limitBytes = LimitBytes(Image(source).base(), reference.memo, 64);
  std::vector<std::uintptr_t> hooks(5);
  double totalMs = 0, limitMs = 0;
  lw::address::OnePassStats stats;
  for (auto _ : state) {
    SignatureMatchMemo memo;  // cold: nothing remembered from the last run
    ResolverContext context = Context(source, memo, method, false);
    std::size_t alone = 0;
    context.scansAlone = &alone;
    context.onePassStats = &stats;
    Timed(&totalMs, [&] { ResolveAll(context, &hooks); });
    state.PauseTiming();
    if (Collect(memo, hooks) != reference) Fail("results differ from the plain scan's");
    if (onePass && alone != 0) {
      std::fprintf(stderr, "bench_resolve: %zu signatures were not found by the one pass\n", alone);
      Fail("the one pass missed signatures the plain walk finds");
    }
    if (onePass)
      Timed(&limitMs,
            [&] { benchmark::DoNotOptimize(VectorRead(Image(source).base(), limitBytes)); });
    state.ResumeTiming();
  }
  ReportPerPattern(state, totalMs, Image(source).patternCount());
  if (onePass) {
    const double runs = static_cast<double>(state.iterations() ? state.iterations() : 1);
    state.counters["limit_ms"] = limitMs / runs;
    state.counters["fast_per_limit"] = totalMs / limitMs;
    const double positions = static_cast<double>(stats.positions ? stats.positions : 1);
    state.counters["buckets"] = stats.buckets;
    state.counters["passed_pct"] = 100.0 * static_cast<double>(stats.passed) / positions;
    state.counters["anchored_pct"] = 100.0 * static_cast<double>(stats.anchored) / positions;
  }
}

void BM_ResolveAllPlain(benchmark::State& state, CodeSource source) {
  ColdResolution(state, source, ScanMethod::kPlain);
}
void BM_ResolveAllFast(benchmark::State& state, CodeSource source) {
  ColdResolution(state, source, ScanMethod::kFast);
}
void BM_ResolveAllSse2(benchmark::State& state, CodeSource source) {
  ColdResolution(state, source, ScanMethod::kSse2);
}
void BM_ResolveAllAvx2(benchmark::State& state, CodeSource source) {
  ColdResolution(state, source, ScanMethod::kAvx2);
}
void BM_ResolveAllSsse3(benchmark::State& state, CodeSource source) {
  ColdResolution(state, source, ScanMethod::kSsse3);
}

void BM_ResolveAllLimit(benchmark::State& state, CodeSource source) {
  if (!Available(state, source)) return;
  const Outcome& reference = Reference(source);
  bench::PlantedImage& image = Image(source);
  const std::size_t bytes = LimitBytes(image.base(), reference.memo, 64);
  for (auto _ : state) benchmark::DoNotOptimize(VectorRead(image.base(), bytes));
  state.counters["MiB"] = static_cast<double>(bytes) / (1 << 20);
}

void BM_ResolveAllWarm(benchmark::State& state, CodeSource source) {
  if (!Available(state, source)) return;
  const Outcome& reference = Reference(source);
  std::vector<std::uintptr_t> hooks(5);
  {
    // One cold start writes the cache file.
    std::filesystem::remove(CachePath());
    SignatureMatchMemo memo;
    ResolveAll(Context(source, memo, ScanMethod::kFast, true), &hooks);
  }
  // A warm start over a file that already holds every value writes nothing.
  const auto written = std::filesystem::last_write_time(CachePath());
  double totalMs = 0;
  for (auto _ : state) {
    SignatureMatchMemo memo;
    Timed(&totalMs, [&] { ResolveAll(Context(source, memo, ScanMethod::kFast, true), &hooks); });
    state.PauseTiming();
    if (std::filesystem::last_write_time(CachePath()) != written)
      Fail("a warm start wrote the cache file");
    Outcome o = Collect(memo, hooks);
    if (!o.memo.empty()) Fail("a warm start scanned");
    if (o.slots != reference.slots || o.hooks != reference.hooks)
      Fail("warm start gave other addresses than the cold one");
    state.ResumeTiming();
  }
  ReportPerPattern(state, totalMs, Image(source).patternCount());
}

// What the one pass does before it reads the image: 64 samples of 2 KiB
// counted, and the anchors of the table's signatures chosen and placed in
// the buckets by what they show. Reported apart: sample_ms, choose_ms.
void BM_OnePassSetup(benchmark::State& state, CodeSource source) {
  if (!Available(state, source)) return;
  bench::PlantedImage& image = Image(source);
  std::vector<lw::address::detail::AnchorChoice> choices;
  for (const std::string& text : image.patterns()) {
    SignatureMatchMemo memo;
    SignaturePattern p(text.c_str(), text.size(), memo);
    lw::address::detail::AnchorChoice choice;
    for (std::size_t i = 0; i + 1 < p.length; ++i) {
      if (p.mask[i] == '?' || p.mask[i + 1] == '?') continue;
      choice.offsets.push_back(static_cast<std::uint32_t>(i));
      choice.keys.push_back(static_cast<std::uint16_t>(
          static_cast<std::uint8_t>(p.bytes[i]) | static_cast<std::uint8_t>(p.bytes[i + 1]) << 8));
    }
    choices.push_back(std::move(choice));
  }
  const auto* base = reinterpret_cast<const std::uint8_t*>(image.base());
  const std::size_t span = image.region().positions;
  double sampleMs = 0, chooseMs = 0;
  for (auto _ : state) {
    lw::address::detail::CodeShares shares;
    Timed(&sampleMs, [&] {
      for (std::size_t i = 0; i < 64; ++i) shares.AddSample(base + (span - 2048) / 63 * i, 2048);
    });
    Timed(&chooseMs, [&] {
      const lw::address::detail::PairFilter filter(lw::address::detail::BestFilterKind(), choices,
                                                   shares);
      benchmark::DoNotOptimize(filter.chosen().data());
    });
  }
  const double runs = static_cast<double>(state.iterations() ? state.iterations() : 1);
  state.counters["sample_ms"] = sampleMs / runs;
  state.counters["choose_ms"] = chooseMs / runs;
}

BENCHMARK_CAPTURE(BM_OnePassSetup, filler, CodeSource::kFiller)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OnePassSetup, real, CodeSource::kFile)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResolveAllPlain, filler, CodeSource::kFiller)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResolveAllFast, filler, CodeSource::kFiller)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResolveAllAvx2, filler, CodeSource::kFiller)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResolveAllSse2, filler, CodeSource::kFiller)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResolveAllSsse3, filler, CodeSource::kFiller)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResolveAllLimit, filler, CodeSource::kFiller)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResolveAllWarm, filler, CodeSource::kFiller)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResolveAllPlain, real, CodeSource::kFile)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResolveAllFast, real, CodeSource::kFile)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResolveAllAvx2, real, CodeSource::kFile)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResolveAllSse2, real, CodeSource::kFile)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResolveAllSsse3, real, CodeSource::kFile)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResolveAllLimit, real, CodeSource::kFile)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResolveAllWarm, real, CodeSource::kFile)->Unit(benchmark::kMillisecond);

// Scaling of the one pass alone: an image of MiB megabytes (args: MiB,
// signatures, 0 filler / 1 real code) with that many signatures planted.
// Reports the pass against one plain read up to its last first match.
struct Scaled {
  std::tuple<std::int64_t, std::int64_t, std::int64_t> key;
  std::unique_ptr<bench::PlantedImage> image;
  std::vector<std::uintptr_t> firsts;
  MemoContents memo;
  std::size_t limitBytes = 0;
  double plainMs = 0;  // the plain walk, one signature after another
};

Scaled& ScaledImage(std::int64_t mib, std::int64_t patterns, CodeSource source) {
  static Scaled current;
  auto key = std::make_tuple(mib, patterns, static_cast<std::int64_t>(source));
  if (current.image && current.key == key) return current;
  current.image.reset();
  current.key = key;
  current.image = std::make_unique<bench::PlantedImage>(
      0x5CA1Eull + static_cast<std::uint64_t>(mib * 1000 + patterns), source,
      static_cast<std::size_t>(mib) << 20, static_cast<std::size_t>(patterns));
  // The plain walk, one signature after another, timed once.
  SignatureMatchMemo memo;
  current.firsts.clear();
  current.plainMs = 0;
  std::size_t longest = 0;
  for (const std::string& text : current.image->patterns()) {
    SignaturePattern p(text.c_str(), text.size(), memo);
    Timed(&current.plainMs,
          [&] { lw::address::ScanIn(p, current.image->region(), 1, ScanMethod::kPlain); });
    current.firsts.push_back(p.matches.empty() ? 0 : p.matches.front());
    longest = std::max(longest, p.length);
  }
  if (current.firsts != current.image->planted()) Fail("plain scan missed a planted signature");
  current.memo = Contents(memo);
  current.limitBytes = LimitBytes(current.image->base(), current.memo, longest);
  return current;
}

// The filter of each tier, by the fourth argument: the best this processor
// has (AVX-512 where it has VBMI), then AVX2, SSSE3 and SSE2.
constexpr ScanMethod kTiers[] = {ScanMethod::kFast, ScanMethod::kAvx2, ScanMethod::kSsse3,
                                 ScanMethod::kSse2};

// LW_BENCH_SECOND_STAGE=block or =batched forces the filter's second stage,
// to measure both forms over one image; by default the pass chooses.
lw::address::SecondStage SecondStageWanted() {
  const char* wanted = std::getenv("LW_BENCH_SECOND_STAGE");
  if (wanted && std::strcmp(wanted, "block") == 0) return lw::address::SecondStage::kPerBlock;
  if (wanted && std::strcmp(wanted, "batched") == 0) return lw::address::SecondStage::kBatched;
  return lw::address::SecondStage::kChosen;
}

void BM_OnePassScaling(benchmark::State& state) {
  const auto source = state.range(2) ? CodeSource::kFile : CodeSource::kFiller;
  const ScanMethod method = kTiers[state.range(3)];
  if (!Available(state, source)) return;
  Scaled& scaled = ScaledImage(state.range(0), state.range(1), source);
  const auto& texts = scaled.image->patterns();
  lw::address::OnePassStats stats;
  double totalMs = 0, limitMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SignatureMatchMemo memo;
    std::vector<std::unique_ptr<SignaturePattern>> records;
    std::vector<SignaturePattern*> pointers;
    for (const std::string& text : texts) {
      records.push_back(std::make_unique<SignaturePattern>(text.c_str(), text.size(), memo));
      pointers.push_back(records.back().get());
    }
    state.ResumeTiming();
    Timed(&totalMs, [&] {
      lw::address::ScanFirstMatches(pointers, scaled.image->region(), method, &stats,
                                    SecondStageWanted());
    });
    state.PauseTiming();
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (records[i]->matches.empty() || records[i]->matches.front() != scaled.firsts[i])
        Fail("one pass differs from the plain scan");
    }
    if (Contents(memo) != scaled.memo) Fail("one pass left another memo than the plain scan");
    // The floor, beside each run: one vector read up to the last first match.
    Timed(&limitMs,
          [&] { benchmark::DoNotOptimize(VectorRead(scaled.image->base(), scaled.limitBytes)); });
    state.ResumeTiming();
  }
  const double runs = static_cast<double>(state.iterations() ? state.iterations() : 1);
  state.counters["limit_ms"] = limitMs / runs;
  state.counters["fast_per_limit"] = totalMs / limitMs;
  state.counters["plain_ms"] = scaled.plainMs;
  state.counters["plain_per_fast"] = scaled.plainMs / (totalMs / runs);
  state.counters["buckets"] = stats.buckets;
  state.counters["batched"] = stats.batched;
  // Percent of the positions the pass went through (those the filter
  // looked at) that passed its first stage, and that held an anchor.
  const double positions = static_cast<double>(stats.positions ? stats.positions : 1);
  state.counters["passed_pct"] = 100.0 * static_cast<double>(stats.passed) / positions;
  state.counters["anchored_pct"] = 100.0 * static_cast<double>(stats.anchored) / positions;
}

// MiB x signatures x code, the best tier; the table's signatures also with
// the AVX2, SSSE3 and SSE2 tiers at 64 and 256 MiB. One image at a time is
// kept, so the runs of one image follow each other.
void ScalingArgs(benchmark::internal::Benchmark* b) {
  for (std::int64_t mib : {16, 64, 256})
    for (std::int64_t patterns : {10, 103, 500})
      for (std::int64_t real : {0, 1})
        for (std::int64_t tier = 0; tier < (patterns == 103 && mib >= 64 ? 4 : 1); ++tier)
          b->Args({mib, patterns, real, tier});
}
BENCHMARK(BM_OnePassScaling)->Apply(ScalingArgs)->Unit(benchmark::kMillisecond);

}  // namespace

// Cold resolution of the whole entry-point table and the five hook sites over
// a 64 MiB image of x86-64 code, with the plain byte-by-byte scan, with the
// plugin's one-pass search, and one plain read of the image up to the last
// first match (the floor of any scan); a warm start from the address cache
// file; and how the one pass scales with the image and the signatures. Every
// run of the search is checked against the plain walk and aborts if any
// first match or memo entry differs.
//
// Each benchmark runs over the simulator's code-like filler (/filler) and,
// when LW_BENCH_CODE names a file of real x86-64 code, over that code
// (/real); see README.md beside this file.
#include <benchmark/benchmark.h>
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
#include "address/entry_table.h"
#include "address/resolve_context.h"
#include "address/scan_batch.h"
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

// One plain read of n bytes: every 8-byte word loaded once and folded in.
__attribute__((noinline)) std::uint64_t ReadThrough(const std::uint8_t* p, std::size_t n) {
  std::uint64_t a = 0, b = 0, c = 0, d = 0;
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    std::uint64_t w[4];
    std::memcpy(w, p + i, sizeof w);
    a ^= w[0];
    b ^= w[1];
    c ^= w[2];
    d ^= w[3];
  }
  for (; i < n; ++i) a ^= p[i];
  return a ^ b ^ c ^ d;
}

// The bytes a scan must read at least: up to the end of the last first match.
std::size_t LimitBytes(std::uintptr_t base, const MemoContents& memo, std::size_t longest) {
  std::uintptr_t last = base;
  for (const auto& [key, address] : memo) last = std::max(last, address);
  return static_cast<std::size_t>(last - base) + longest;
}

void ColdResolution(benchmark::State& state, CodeSource source, ScanMethod method) {
  if (!Available(state, source)) return;
  const Outcome& reference = Reference(source);
  std::vector<std::uintptr_t> hooks(5);
  double totalMs = 0;
  for (auto _ : state) {
    SignatureMatchMemo memo;  // cold: nothing remembered from the last run
    Timed(&totalMs, [&] { ResolveAll(Context(source, memo, method, false), &hooks); });
    state.PauseTiming();
    if (Collect(memo, hooks) != reference) Fail("results differ from the plain scan's");
    state.ResumeTiming();
  }
  ReportPerPattern(state, totalMs, Image(source).patternCount());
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
void BM_ResolveAllSsse3(benchmark::State& state, CodeSource source) {
  ColdResolution(state, source, ScanMethod::kSsse3);
}

void BM_ResolveAllLimit(benchmark::State& state, CodeSource source) {
  if (!Available(state, source)) return;
  const Outcome& reference = Reference(source);
  bench::PlantedImage& image = Image(source);
  const std::size_t bytes = LimitBytes(image.base(), reference.memo, 64);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        ReadThrough(reinterpret_cast<const std::uint8_t*>(image.base()), bytes));
  }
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

BENCHMARK_CAPTURE(BM_ResolveAllPlain, filler, CodeSource::kFiller)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResolveAllFast, filler, CodeSource::kFiller)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResolveAllSse2, filler, CodeSource::kFiller)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResolveAllSsse3, filler, CodeSource::kFiller)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResolveAllLimit, filler, CodeSource::kFiller)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResolveAllWarm, filler, CodeSource::kFiller)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResolveAllPlain, real, CodeSource::kFile)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResolveAllFast, real, CodeSource::kFile)->Unit(benchmark::kMillisecond);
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
  // The plain walk, one signature after another.
  SignatureMatchMemo memo;
  current.firsts.clear();
  std::size_t longest = 0;
  for (const std::string& text : current.image->patterns()) {
    SignaturePattern p(text.c_str(), text.size(), memo);
    lw::address::ScanIn(p, current.image->region(), 1, ScanMethod::kPlain);
    current.firsts.push_back(p.matches.empty() ? 0 : p.matches.front());
    longest = std::max(longest, p.length);
  }
  if (current.firsts != current.image->planted()) Fail("plain scan missed a planted signature");
  current.memo = Contents(memo);
  current.limitBytes = LimitBytes(current.image->base(), current.memo, longest);
  return current;
}

void BM_OnePassScaling(benchmark::State& state) {
  const auto source = state.range(2) ? CodeSource::kFile : CodeSource::kFiller;
  if (!Available(state, source)) return;
  Scaled& scaled = ScaledImage(state.range(0), state.range(1), source);
  const auto& texts = scaled.image->patterns();
  lw::address::OnePassStats stats;
  double totalMs = 0;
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
      lw::address::ScanFirstMatches(pointers, scaled.image->region(), ScanMethod::kFast, &stats);
    });
    state.PauseTiming();
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (records[i]->matches.empty() || records[i]->matches.front() != scaled.firsts[i])
        Fail("one pass differs from the plain scan");
    }
    if (Contents(memo) != scaled.memo) Fail("one pass left another memo than the plain scan");
    state.ResumeTiming();
  }
  // The floor, measured beside it: one plain read up to the last first match.
  std::vector<double> reads;
  for (int i = 0; i < 5; ++i) {
    double ms = 0;
    Timed(&ms, [&] {
      benchmark::DoNotOptimize(ReadThrough(
          reinterpret_cast<const std::uint8_t*>(scaled.image->base()), scaled.limitBytes));
    });
    reads.push_back(ms);
  }
  std::sort(reads.begin(), reads.end());
  const double fastMs = totalMs / static_cast<double>(state.iterations() ? state.iterations() : 1);
  state.counters["limit_ms"] = reads[2];
  state.counters["fast_per_limit"] = fastMs / reads[2];
  // Percent of the positions the pass went through (those the filter
  // looked at) that passed the filter, and that held an anchor.
  const double positions = static_cast<double>(stats.positions ? stats.positions : 1);
  state.counters["passed_pct"] = 100.0 * static_cast<double>(stats.passed) / positions;
  state.counters["anchored_pct"] = 100.0 * static_cast<double>(stats.anchored) / positions;
}

BENCHMARK(BM_OnePassScaling)
    ->ArgsProduct({{16, 64, 256}, {10, 103, 500}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

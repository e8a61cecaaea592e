// Cold resolution of the whole entry-point table and the five hook sites over
// a 64 MiB image of x86-like code, with the plain byte-by-byte scan and with
// the filtered one; and a warm start from the address cache file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "address/entry_table.h"
#include "address/resolve_context.h"
#include "bench_image.h"
#include "patch/hook_sites.h"

namespace {

using lw::address::ResolverContext;
using lw::address::ScanMethod;
using lw::address::SignatureMatchMemo;

struct Outcome {
  std::vector<std::uintptr_t> slots;
  std::vector<std::uintptr_t> hooks;
  std::vector<std::pair<std::uint64_t, std::uintptr_t>> memo;
  bool operator==(const Outcome&) const = default;
};

bench::PlantedImage& Image() {
  static bench::PlantedImage image(0x1A27E5EEDull);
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

ResolverContext Context(SignatureMatchMemo& memo, ScanMethod method, bool withCache) {
  static const std::string section = "010A03D8";
  ResolverContext c;
  c.imageBase = Image().base();
  c.runtimeVersion = bench::PlantedImage::kRuntimeVersion;
  c.cachePath = withCache ? CachePath().c_str() : nullptr;
  c.section = section.c_str();
  c.memo = &memo;
  c.region = &Image().region();
  c.method = method;
  // The image is code and data without PE headers: the bounds cached values
  // are held to are given.
  static const lw::address::ImageBounds bounds{
      Image().base(),
      Image().base() + bench::PlantedImage::kCodeSize + bench::PlantedImage::kDataSize,
      Image().base(), Image().base(), Image().base() + bench::PlantedImage::kCodeSize};
  c.bounds = &bounds;
  return c;
}

// Every row in table order, then the hook sites, as the load step does.
void ResolveAll(const ResolverContext& context, std::vector<std::uintptr_t>* hooks) {
  lw::address::ResolveEntryPointsIn(context);
  for (std::size_t h = 0; h < 5; ++h) {
    const auto& site = lw::patch::kHookSites[h];
    (*hooks)[h] = lw::address::ResolveAddressIn(context, nullptr, {}, site.pattern, site.offset,
                                                site.displacementOffset, site.instructionLength);
  }
}

Outcome Collect(const SignatureMatchMemo& memo, const std::vector<std::uintptr_t>& hooks) {
  Outcome o;
  for (const auto& row : lw::address::EntryTable())
    o.slots.push_back(row.slot ? row.slot->Address() : 0);
  o.hooks = hooks;
  for (const auto& [key, entry] : memo.Entries()) o.memo.emplace_back(key, entry.address);
  return o;
}

// Milliseconds spent in `work`, added to *total.
template <class Work>
void Timed(double* total, Work work) {
  auto start = std::chrono::steady_clock::now();
  work();
  *total +=
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void ReportPerPattern(benchmark::State& state, double totalMs) {
  const double patterns = static_cast<double>(Image().patternCount());
  state.counters["patterns"] = patterns;
  state.counters["ms_per_pattern"] =
      totalMs / (patterns * static_cast<double>(state.iterations() ? state.iterations() : 1));
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "bench_resolve: %s\n", what);
  std::abort();
}

// The planted addresses, and the memo a cold run must leave: one entry per
// pattern. Checked once against the plain walk, which every run must match.
const Outcome& Reference() {
  static const Outcome reference = [] {
    SignatureMatchMemo memo;
    std::vector<std::uintptr_t> hooks(5);
    ResolveAll(Context(memo, ScanMethod::kPlain, false), &hooks);
    Outcome o = Collect(memo, hooks);
    const auto table = lw::address::EntryTable();
    for (std::size_t i = 0; i < o.slots.size(); ++i) {
      if (o.slots[i] != Image().expectedSlots()[i]) {
        std::fprintf(stderr, "row %zu %s: planted 0x%zx, found 0x%zx\n", i + 1,
                     table[i].name ? table[i].name : "(table)",
                     static_cast<std::size_t>(Image().expectedSlots()[i] - Image().base()),
                     static_cast<std::size_t>(o.slots[i] - Image().base()));
      }
    }
    if (o.slots != Image().expectedSlots()) Fail("plain scan did not find the planted entries");
    if (o.hooks != Image().expectedHooks()) Fail("plain scan did not find the planted hook sites");
    if (o.memo.size() != Image().patternCount()) Fail("memo does not hold one entry per pattern");
    return o;
  }();
  return reference;
}

void ColdResolution(benchmark::State& state, ScanMethod method) {
  const Outcome& reference = Reference();
  std::vector<std::uintptr_t> hooks(5);
  double totalMs = 0;
  for (auto _ : state) {
    SignatureMatchMemo memo;  // cold: nothing remembered from the last run
    Timed(&totalMs, [&] { ResolveAll(Context(memo, method, false), &hooks); });
    state.PauseTiming();
    if (Collect(memo, hooks) != reference) Fail("results differ from the plain scan's");
    state.ResumeTiming();
  }
  ReportPerPattern(state, totalMs);
}

void BM_ResolveAllPlain(benchmark::State& state) { ColdResolution(state, ScanMethod::kPlain); }
void BM_ResolveAllFast(benchmark::State& state) { ColdResolution(state, ScanMethod::kFast); }
void BM_ResolveAllSse2(benchmark::State& state) { ColdResolution(state, ScanMethod::kSse2); }

void BM_ResolveAllWarm(benchmark::State& state) {
  const Outcome& reference = Reference();
  std::vector<std::uintptr_t> hooks(5);
  {
    // One cold start writes the cache file.
    std::filesystem::remove(CachePath());
    SignatureMatchMemo memo;
    ResolveAll(Context(memo, ScanMethod::kFast, true), &hooks);
  }
  double totalMs = 0;
  for (auto _ : state) {
    SignatureMatchMemo memo;
    Timed(&totalMs, [&] { ResolveAll(Context(memo, ScanMethod::kFast, true), &hooks); });
    state.PauseTiming();
    Outcome o = Collect(memo, hooks);
    if (!o.memo.empty()) Fail("a warm start scanned");
    if (o.slots != reference.slots || o.hooks != reference.hooks)
      Fail("warm start gave other addresses than the cold one");
    state.ResumeTiming();
  }
  ReportPerPattern(state, totalMs);
}

BENCHMARK(BM_ResolveAllPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResolveAllFast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResolveAllSse2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResolveAllWarm)->Unit(benchmark::kMillisecond);

}  // namespace

// Times the warm start, run by hand: every entry and hook site derived again
// from a right cache file, as the load step does it, over the simulator's
// game image, with the platform's own profile functions (the Win32 ones
// under Wine). Prints the median and the fastest of many starts, and beside
// them the one section read alone, which under Wine is most of a start; fails
// when a warm start scans or writes, or resolves anything but what was
// planted.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "address/cache_session.h"
#include "address/entry_table.h"
#include "address/resolve_context.h"
#include "game/signatures.h"
#include "game_process/plant.h"
#include "game_process/prove.h"
#include "image/game_image.h"
#include "image/image_layout.h"
#include "platform/platform.h"
#include "plugin/install_hooks.h"

namespace {

constexpr std::uint64_t kSeed = 0x4C616E7465726E57ull;
constexpr int kStarts = 300;

bool BuildImage(sim::GameImage* image) {
  std::string why;
  if (!sim::MapGameImage(image, &why)) {
    std::fprintf(stderr, "no game image: %s\n", why.c_str());
    return false;
  }
  const std::vector<bool> missing(sim::kSignatureRowCount, false);
  for (std::uint64_t attempt = 0; attempt < 4; ++attempt) {
    sim::PlantedImage planted = sim::PlantImage(*image, missing, kSeed + attempt);
    if (sim::ProveFirstMatches(*image, planted, kSeed + attempt, &why) ==
        sim::ProofOutcome::kProven) {
      sim::SetCurrentImageLayout(std::move(planted.layout));
      return true;
    }
  }
  std::fprintf(stderr, "no game image: %s\n", why.c_str());
  return false;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One load's resolutions; false when one is not what was planted.
bool ResolveAll(const lw::address::ResolverContext& given) {
  lw::address::CacheSession session(given);
  lw::address::ResolverContext context = given;
  context.session = &session;
  lw::address::ResolveEntryPointsIn(context, lw::patch::HookSiteSignatures());
  const lw::patch::HookSiteAddresses sites = lw::patch::ResolveHookSitesIn(context);
  session.Finish();
  const auto& rows = sim::CurrentImageLayout().rows;
  const auto table = lw::address::EntryTable();
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i].slot && table[i].slot->Address() != rows[i].leadsTo) return false;
  const std::uintptr_t hooks[] = {sites.enterSite, sites.leaveSite, sites.quickContainerTable,
                                  sites.inputHandlerTable, sites.movieRootTable};
  for (std::size_t h = 0; h < std::size(hooks); ++h)
    if (hooks[h] != rows[table.size() + h].leadsTo) return false;
  return true;
}

}  // namespace

int main() {
  sim::GameImage image;
  if (!BuildImage(&image)) return 1;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "lanternwick-warm-start";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "Lanternwick.mem").string();
  std::filesystem::remove(path);

  const lw::address::ScanRegion region = lw::address::ImageRegionAt(image.base);
  lw::address::ResolverContext context;
  context.imageBase = image.base;
  context.runtimeVersion = 0x010A0A30;
  context.cachePath = path.c_str();
  context.section = "010A0A30";
  context.region = &region;

  auto cold = std::make_unique<lw::address::SignatureMatchMemo>();
  context.memo = cold.get();
  if (!ResolveAll(context)) {
    std::fprintf(stderr, "the cold start resolved something else than was planted\n");
    return 1;
  }
  const std::string file = ReadAll(path);

  std::vector<double> micros;
  for (int start = 0; start < kStarts; ++start) {
    // Each start its own memo, as each game start has: nothing found before.
    auto memo = std::make_unique<lw::address::SignatureMatchMemo>();
    context.memo = memo.get();
    const auto begin = std::chrono::steady_clock::now();
    const bool right = ResolveAll(context);
    const auto end = std::chrono::steady_clock::now();
    if (!right || memo->Size() != 0 || ReadAll(path) != file) {
      std::fprintf(stderr, "a warm start %s\n",
                   !right         ? "resolved something else"
                   : memo->Size() ? "scanned"
                                  : "wrote");
      return 1;
    }
    micros.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
  }
  std::sort(micros.begin(), micros.end());
  std::printf("warm start: median %.0f us, fastest %.0f us, of %d starts (%zu lines)\n",
              micros[micros.size() / 2], micros.front(), kStarts,
              static_cast<std::size_t>(std::count(file.begin(), file.end(), '\n')));

  // The platform's section read of the same file alone, as often.
  std::vector<char> text(file.size() + 2);
  std::vector<double> reads;
  for (int read = 0; read < kStarts; ++read) {
    const auto begin = std::chrono::steady_clock::now();
    const std::uint32_t got = lw::platform::ProfileReadSection(
        context.section, text.data(), static_cast<std::uint32_t>(text.size()), path.c_str());
    const auto end = std::chrono::steady_clock::now();
    if (got == 0) {
      std::fprintf(stderr, "the section read found nothing\n");
      return 1;
    }
    reads.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
  }
  std::sort(reads.begin(), reads.end());
  std::printf("of which the section read alone: median %.0f us, fastest %.0f us\n",
              reads[reads.size() / 2], reads.front());
  std::filesystem::remove_all(folder);
  return 0;
}

// The address cache file as outside input: any bytes as Lanternwick.mem,
// read by the resolver for every entry and hook site against the simulator's
// game image. Whatever the file says, every resolved address is the one the
// image planted for its entry (the simulator knows each), and the resolver
// reads nothing outside the image, which lies between two unmapped guard
// ranges.
#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "address/cache_session.h"
#include "address/entry_table.h"
#include "address/image_bounds.h"
#include "address/resolve_context.h"
#include "fuzz_scratch.h"
#include "game/signatures.h"
#include "game_process/plant.h"
#include "game_process/prove.h"
#include "image/game_image.h"
#include "image/image_layout.h"
#include "platform/platform.h"
#include "plugin/install_hooks.h"

namespace {

constexpr std::uint64_t kSeed = 0x4C616E7465726E57ull;
constexpr std::size_t kGuard = 16u << 20;

// Nothing may be read just outside the image: both neighbours fault.
void GuardAround(const sim::GameImage& image) {
  const lw::address::ImageBounds bounds = lw::address::BoundsOfImage(image.base);
  for (std::uintptr_t at : {bounds.begin - kGuard, (bounds.end + 0xFFFF) & ~std::uintptr_t{0xFFFF}})
    mmap(reinterpret_cast<void*>(at), kGuard, PROT_NONE,
         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
}

// The simulator's image, planted and proven as a game start builds it.
const sim::GameImage& TheImage() {
  static const sim::GameImage image = [] {
    sim::GameImage made;
    std::string why;
    if (!sim::MapGameImage(&made, &why)) {
      std::fprintf(stderr, "%s\n", why.c_str());
      std::abort();
    }
    const std::vector<bool> missing(sim::kSignatureRowCount, false);
    for (std::uint64_t attempt = 0; attempt < 4; ++attempt) {
      sim::PlantedImage planted = sim::PlantImage(made, missing, kSeed + attempt);
      if (sim::ProveFirstMatches(made, planted, kSeed + attempt, &why) ==
          sim::ProofOutcome::kProven) {
        sim::SetCurrentImageLayout(std::move(planted.layout));
        GuardAround(made);
        return made;
      }
    }
    std::fprintf(stderr, "no game image: %s\n", why.c_str());
    std::abort();
  }();
  return image;
}

// What the image planted for resolution `index` (entry rows, then the hook
// sites, as the simulator orders them).
std::uintptr_t Planted(std::size_t index) {
  return sim::CurrentImageLayout().rows.at(index).leadsTo;
}

void Expect(const char* what, std::uintptr_t resolved, std::uintptr_t planted) {
  if (resolved == planted) return;
  std::fprintf(stderr, "%s: resolved %#llx, planted %#llx\n", what,
               static_cast<unsigned long long>(resolved), static_cast<unsigned long long>(planted));
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  lw_fuzz::MakePathsAbsolute(argc, argv);
  // The file is written and replaced for every input: in memory, when the
  // machine has such a folder and no other was asked for.
  if (!std::getenv("TMPDIR") && std::filesystem::is_directory("/dev/shm"))
    setenv("TMPDIR", "/dev/shm", 1);
  TheImage();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const sim::GameImage& image = TheImage();
  static const std::string path = lw_fuzz::ScratchFolder("address-cache") + "/Lanternwick.mem";
  if (path.front() != '/') return 0;
  if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }

  // One memo for the whole run: a scan found once is checked, not repeated.
  static lw::address::SignatureMatchMemo memo;
  static const lw::address::ScanRegion region = lw::address::ImageRegionAt(image.base);
  lw::address::ResolverContext context;
  context.imageBase = image.base;
  context.runtimeVersion = 0x010A0A30;
  context.cachePath = path.c_str();
  context.section = "010A0A30";
  context.memo = &memo;
  context.region = &region;

  // One load: the rows and the hook sites from one read of the file.
  lw::address::CacheSession session(context);
  context.session = &session;
  lw::address::ResolveEntryPointsIn(context, lw::patch::HookSiteSignatures());
  const lw::patch::HookSiteAddresses sites = lw::patch::ResolveHookSitesIn(context);
  session.Finish();

  const auto table = lw::address::EntryTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (!table[i].slot) continue;
    Expect(table[i].name, table[i].slot->Address(), Planted(i));
  }
  const std::uintptr_t hooks[] = {sites.enterSite, sites.leaveSite, sites.quickContainerTable,
                                  sites.inputHandlerTable, sites.movieRootTable};
  for (std::size_t h = 0; h < std::size(hooks); ++h)
    Expect("a hook site", hooks[h], Planted(table.size() + h));
  return 0;
}

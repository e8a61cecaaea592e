// The address cache file as outside input: any bytes as Lanternwick.mem,
// read by the resolver for every entry and hook site against the simulator's
// game image. Whatever the file says, every address used lies inside the
// image (in its code or its data, as the entry is), or is a call target in
// executable memory just below it; the resolver reads nothing outside the
// image, which lies between two unmapped guard ranges.
#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "address/cached_value.h"
#include "address/entry_table.h"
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

void Fail(const char* what, std::uintptr_t address) {
  std::fprintf(stderr, "%s: %#llx\n", what, static_cast<unsigned long long>(address));
  std::abort();
}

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

bool ExecutableJustBelow(const lw::address::ImageBounds& bounds, std::uintptr_t address) {
  if (address >= bounds.begin || bounds.begin - address > 0x80000000u) return false;
  lw::platform::RegionInfo region;
  return lw::platform::QueryRegion(address, &region) && region.state == lw::platform::kMemCommit &&
         (region.protection == lw::platform::kPageExecute ||
          region.protection == lw::platform::kPageExecuteRead ||
          region.protection == lw::platform::kPageExecuteReadWrite);
}

void CheckCode(const lw::address::ImageBounds& bounds, std::uintptr_t address, bool callTarget) {
  if (bounds.InCode(address, 1)) return;
  if (callTarget && ExecutableJustBelow(bounds, address)) return;
  Fail("a code address outside the image's code", address);
}

void CheckData(const lw::address::ImageBounds& bounds, std::uintptr_t address) {
  if (!bounds.Contains(address, 1) || address < bounds.headersEnd || bounds.InCode(address, 1))
    Fail("a data address outside the image's data", address);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  lw_fuzz::MakePathsAbsolute(argc, argv);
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

  lw::address::ResolveEntryPointsIn(context);
  const lw::patch::HookSiteAddresses sites = lw::patch::ResolveHookSitesIn(context);

  const lw::address::ImageBounds bounds = lw::address::BoundsOfImage(image.base);
  for (const lw::address::EntryRow& row : lw::address::EntryTable()) {
    if (!row.slot) continue;
    const std::uintptr_t address = row.slot->Address();
    switch (row.kind) {
      case lw::address::EntryKind::kFunction:
      case lw::address::EntryKind::kVirtualMethod:
        CheckCode(bounds, address, false);
        break;
      case lw::address::EntryKind::kCallTarget:
        CheckCode(bounds, address, true);
        break;
      default:
        CheckData(bounds, address);
        break;
    }
  }
  CheckCode(bounds, sites.enterSite, false);
  CheckCode(bounds, sites.leaveSite, false);
  for (std::uintptr_t table :
       {sites.quickContainerTable, sites.inputHandlerTable, sites.movieRootTable})
    CheckData(bounds, table);
  if (sites.enterSite == sites.leaveSite || sites.quickContainerTable == sites.inputHandlerTable ||
      sites.inputHandlerTable == sites.movieRootTable ||
      sites.quickContainerTable == sites.movieRootTable)
    Fail("two hook sites at one address", sites.enterSite);
  std::remove(path.c_str());
  return 0;
}

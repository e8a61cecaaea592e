// What the plugin's patches did to the game: the two rollover call sites and
// the replaced virtual-table entries, as the game's code now sees them.
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "game/signatures.h"
#include "game/virtual_tables.h"
#include "image/image_layout.h"
#include "machine/modules.h"
#include "scenario/scenario.h"

namespace sim {
namespace {

// Copies bytes, so the address need not be aligned, but it must be readable. Owner also uses this
// function's own address to recognise the simulator's executable.
std::uintptr_t Read64(std::uintptr_t at) {
  std::uintptr_t value;
  std::memcpy(&value, reinterpret_cast<const void*>(at), sizeof value);
  return value;
}

// Signed, because a call's displacement may point backwards: the bytes F0 FF FF FF give -16.
std::int32_t Read32(std::uintptr_t at) {
  std::int32_t value;
  std::memcpy(&value, reinterpret_cast<const void*>(at), sizeof value);
  return value;
}

// "game" for the image, the module's file name for a module, else "elsewhere".
std::string Owner(const GameImage& image, std::uintptr_t address) {
  if (address >= image.base && address < image.AreaEnd()) return "game";
  // The data block has its own pointer and size, so it is tested apart from the range above; the
  // end is exclusive in both.
  if (image.data && address >= reinterpret_cast<std::uintptr_t>(image.data) &&
      address < reinterpret_cast<std::uintptr_t>(image.data) + image.dataSize)
    return "game";
  std::string module = ModuleNameAt(address);
  if (module.empty()) return "elsewhere";
  // The fakes of the game's functions live in the simulator's executable.
  if (module == ModuleNameAt(reinterpret_cast<std::uintptr_t>(&Read64))) return "game";
  // Drops only the last extension: "a.b.dll" becomes "a.b".
  std::size_t dot = module.find_last_of('.');
  return dot == std::string::npos ? module : module.substr(0, dot);
}

}  // namespace

void ShowHooks(ScenarioContext& context, const Json&) {
  const ImageLayout& layout = CurrentImageLayout();
  const GameImage& image = context.image;
  // Guards the indexing below, where the hook rows follow the entry rows in the layout.
  if (layout.rows.size() < kSignatureRowCount) throw std::runtime_error("no game has started");
  Json hooks = Json::array();
  // Zero until a first stub is met; later stubs are recorded as distances from it, which may be
  // negative, rather than as absolute addresses.
  std::uintptr_t firstStub = 0;
  for (std::size_t i = 0; i < kHookRowCount; ++i) {
    const SignatureRow& row = kHookRows[i];
    const RowPlacement& placement = layout.rows[kEntryRowCount + i];
    if (placement.copy == 0) {
      hooks.push_back(Json{{"hook", i + 1}, {"planted", false}});
      continue;
    }
    if (row.leads == Leads::kRolloverSite) {
      std::uintptr_t site = placement.copy;
      auto bytes = reinterpret_cast<const unsigned char*>(site);
      Json hook{{"hook", i + 1}, {"site", row.target}};
      if (bytes[0] != 0xE8) {
        hook["opcode"] = bytes[0];
        hooks.push_back(hook);
        continue;
      }
      // The displacement counts from the end of the five-byte call: a site at 0x1000 with
      // displacement 0x20 calls 0x1025.
      std::uintptr_t target = site + 5 + static_cast<std::intptr_t>(Read32(site + 1));
      if (Owner(image, target) == "game") {
        hook["calls"] = "game";
      } else {
        auto stub = reinterpret_cast<const unsigned char*>(target);
        // An x64 indirect jump with displacement zero: its eight-byte destination follows
        // directly, hence the read at offset 6.
        static const unsigned char kJump[6] = {0xFF, 0x25, 0, 0, 0, 0};
        if (firstStub == 0) firstStub = target;
        hook["calls"] = "stub";
        hook["stubOffset"] = static_cast<std::int64_t>(target - firstStub);
        // The order test comes first because the unsigned subtraction would wrap for a stub above
        // the base.
        hook["stubBelowImage"] = target < image.base && image.base - target < 0x80000000ull;
        if (std::memcmp(stub, kJump, sizeof kJump) == 0) {
          hook["stubJumpsTo"] = Owner(image, Read64(target + 6));
        } else {
          hook["stubBytes"] = "not FF 25 00 00 00 00";
        }
      }
      hooks.push_back(hook);
    } else {
      std::uintptr_t table = placement.leadsTo;
      // The entries the plugin replaces are the ones the class's table names.
      const GameClass* gameClass = FindGameClass(row.target);
      if (!gameClass) throw std::logic_error(std::string("no game class ") + row.target);
      // The list ends at an entry with a null name. Table entries are eight bytes wide, so slot 4
      // is read at offset 32.
      for (const VirtualSlotName* named = gameClass->named; named->name; ++named) {
        std::uintptr_t entry = Read64(table + 8 * static_cast<std::uintptr_t>(named->slot));
        hooks.push_back(Json{{"hook", i + 1},
                             {"table", row.target},
                             {"slot", named->slot},
                             {"pointsTo", Owner(image, entry)}});
      }
    }
  }
  CurrentTranscript().Add(Json{{"hooks", hooks}});
}

}  // namespace sim

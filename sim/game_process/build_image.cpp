#include "game_process/build_image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/game_globals.h"
#include "game/signatures.h"
#include "game/virtual_tables.h"
#include "game_process/game_world.h"
#include "game_process/plant.h"
#include "game_process/prove.h"
#include "image/image_layout.h"
#include "image/pattern_bytes.h"
#include "machine/modules.h"

namespace sim {
namespace {

constexpr std::uint64_t kSeed = 0x4C616E7465726E57ull;
constexpr int kPlantings = 4;

// The image is planted and proven once per process and set of rows left out;
// every later start restores that pristine copy, since each start patches it.
// Where things lie depends on the seed alone (but for the sites inside the
// rollover update, whose code changes when one is left out), so cached
// addresses stay right when only what is left out changes.
struct Pristine {
  bool built = false;
  std::vector<bool> missing;
  std::vector<unsigned char> code;
  std::vector<unsigned char> data;
  ImageLayout layout;
};

Pristine& ThePristine() {
  static Pristine pristine;
  return pristine;
}

// The code as this start made it, when it differs from the pristine copy.
std::vector<unsigned char>& StartCode() {
  static std::vector<unsigned char> code;
  return code;
}

// A stub of another plugin below the image that jumps on to target.
std::uintptr_t MakeStub(const GameImage& image, std::size_t* index, std::uintptr_t target) {
  std::uintptr_t stub = StubBelowImage(image.base, (*index)++);
  if (stub == 0) throw std::runtime_error("no room for a stub below the image");
  const unsigned char jump[6] = {0xFF, 0x25, 0, 0, 0, 0};
  std::memcpy(reinterpret_cast<void*>(stub), jump, sizeof jump);
  std::memcpy(reinterpret_cast<void*>(stub + 6), &target, sizeof target);
  return stub;
}

// The call at `call` (E8 rel32) now leads to a stub that jumps on to where
// it led; answers the stub.
std::uintptr_t StubInFrontOfCall(const GameImage& image, std::size_t* index, std::uintptr_t call) {
  std::int32_t displacement;
  std::memcpy(&displacement, reinterpret_cast<const void*>(call + 1), sizeof displacement);
  std::uintptr_t target = call + 5 + static_cast<std::intptr_t>(displacement);
  std::uintptr_t stub = MakeStub(image, index, target);
  displacement = static_cast<std::int32_t>(stub - (call + 5));
  std::memcpy(reinterpret_cast<void*>(call + 1), &displacement, sizeof displacement);
  return stub;
}

// Entry `slot` of the table now points at a stub that jumps on to what it held.
std::uintptr_t StubInTable(const GameImage& image, std::size_t* index, std::uintptr_t table,
                           std::size_t slot) {
  std::uintptr_t entry;
  std::memcpy(&entry, reinterpret_cast<const void*>(table + 8 * slot), sizeof entry);
  std::uintptr_t stub = MakeStub(image, index, entry);
  std::memcpy(reinterpret_cast<void*>(table + 8 * slot), &stub, sizeof stub);
  return stub;
}

// Another plugin loaded before ours and hooked the game: each call of the
// rows named in "callsThroughStubs" leads to a stub below the image that
// jumps on to the game's function; with "otherPlugin", so does every
// call-target row's call, and it also hooked the two rollover calls our
// plugin redirects, the entries of the three tables ours replaces, and every
// entry of the stream class's table that ours reads.
// What resolving a row must give follows the stubs.
void HookedByAnotherPlugin(const GameImage& image, const Json& startEvent) {
  StartCode().clear();
  const bool other = startEvent.value("otherPlugin", false);
  if (!startEvent.contains("callsThroughStubs") && !other) return;
  ImageLayout layout = ThePristine().layout;
  std::size_t index = 0;
  std::vector<bool> stubbed(kSignatureRowCount, false);
  if (startEvent.contains("callsThroughStubs")) {
    const Json& names = startEvent["callsThroughStubs"];
    if (!names.is_array())
      throw std::runtime_error("\"callsThroughStubs\" must be a list of row names");
    for (const Json& name : names) {
      if (!name.is_string())
        throw std::runtime_error("\"callsThroughStubs\" must be a list of row names");
      const SignatureRow* row = FindRowByScenarioName(name.get<std::string>());
      if (!row || row->leads != Leads::kCallTarget)
        throw std::runtime_error(name.dump() + " is not a call-target row");
      std::size_t i = 0;
      while (&SignatureRowAt(i) != row) ++i;
      RowPlacement& placement = layout.rows[i];
      if (placement.copy == 0) throw std::runtime_error(name.dump() + " is left out of this game");
      if (stubbed[i]) continue;
      stubbed[i] = true;
      placement.leadsTo = StubInFrontOfCall(
          image, &index, placement.copy + static_cast<std::uintptr_t>(row->offset));
    }
  }
  if (other) {
    for (std::size_t i = 0; i < kSignatureRowCount; ++i) {
      const SignatureRow& row = SignatureRowAt(i);
      RowPlacement& placement = layout.rows[i];
      if (placement.copy == 0) continue;
      if (row.leads == Leads::kCallTarget && !stubbed[i]) {
        placement.leadsTo = StubInFrontOfCall(
            image, &index, placement.copy + static_cast<std::uintptr_t>(row.offset));
      } else if (row.leads == Leads::kRolloverSite) {
        StubInFrontOfCall(image, &index, placement.copy);
      } else if (row.leads == Leads::kVirtualTable && i >= kEntryRowCount) {
        const GameClass* gameClass = FindGameClass(row.target);
        if (!gameClass) throw std::logic_error(std::string("no game class ") + row.target);
        for (const VirtualSlotName* named = gameClass->named; named->name; ++named)
          StubInTable(image, &index, placement.leadsTo, static_cast<std::size_t>(named->slot));
      } else if (row.leads == Leads::kMethod) {
        std::size_t table = 0;
        while (SignatureRowAt(table).leads != Leads::kVirtualTable) ++table;
        placement.leadsTo = StubInTable(image, &index, layout.rows[table].leadsTo,
                                        static_cast<std::size_t>(row.slot));
      }
    }
  }
  SetCurrentImageLayout(std::move(layout));
  StartCode().assign(image.area, image.area + image.codeSize);
}

std::vector<bool> ReadMissing(const Json& startEvent) {
  std::vector<bool> missing(kSignatureRowCount, false);
  if (!startEvent.contains("missing")) return missing;
  const Json& names = startEvent["missing"];
  if (!names.is_array()) throw std::runtime_error("\"missing\" must be a list of row names");
  for (const Json& name : names) {
    if (!name.is_string()) throw std::runtime_error("\"missing\" must be a list of row names");
    const SignatureRow* row = FindRowByScenarioName(name.get<std::string>());
    if (!row) throw std::runtime_error("no signature row " + name.dump());
    if (!row->pattern)
      throw std::runtime_error(name.dump() + " has no pattern of its own to leave out");
    for (std::size_t i = 0; i < kSignatureRowCount; ++i)
      if (&SignatureRowAt(i) == row) missing[i] = true;
  }
  return missing;
}

void Plant(const GameImage& image, const std::vector<bool>& missing) {
  std::string why;
  for (int attempt = 0; attempt < kPlantings; ++attempt) {
    std::uint64_t seed = kSeed + static_cast<std::uint64_t>(attempt);
    PlantedImage planted = PlantImage(image, missing, seed);
    ProofOutcome outcome = ProveFirstMatches(image, planted, seed, &why);
    if (outcome == ProofOutcome::kImpossible) break;
    if (outcome == ProofOutcome::kProven) {
      Pristine& pristine = ThePristine();
      pristine.built = true;
      pristine.missing = missing;
      pristine.code.assign(image.area, image.area + image.codeSize);
      pristine.data.assign(image.data, image.data + image.dataSize);
      pristine.layout = std::move(planted.layout);
      return;
    }
  }
  throw std::runtime_error(
      "cannot build a game image in which the plugin finds what was planted: " + why);
}

}  // namespace

void BuildGameImage(ScenarioContext& context, const Json& startEvent) {
  const GameImage& image = context.image;
  std::vector<bool> missing = ReadMissing(startEvent);
  bool unreadable = startEvent.value("codeUnreadable", false);

  if (!SetCodeReadable(image, true)) throw std::runtime_error("cannot write the game's code");
  Pristine& pristine = ThePristine();
  if (!pristine.built || pristine.missing != missing) {
    Plant(image, missing);
  } else {
    std::memcpy(image.area, pristine.code.data(), pristine.code.size());
    std::memcpy(image.data, pristine.data.data(), pristine.data.size());
  }
  SetCurrentImageLayout(pristine.layout);
  HookedByAnotherPlugin(image, startEvent);
  // A new process: the game's services and accounts start afresh, before the
  // plugin loads, so that whatever the load makes is accounted for.
  StartGameWorld(GlobalsFromImage());

  if (unreadable) {
    if (!SetCodeReadable(image, false))
      throw std::runtime_error("cannot make the game's code unreadable");
    // A warm start derives every entry again from its site: the pages of
    // the planted copies (and of a displacement past one) stay readable. A
    // scan still meets an unreadable page long before it could find anything.
    for (std::size_t i = 0; i < kSignatureRowCount; ++i) {
      const SignatureRow& row = SignatureRowAt(i);
      const RowPlacement& placement = pristine.layout.rows[i];
      if (placement.copy == 0 || !row.pattern) continue;
      std::size_t size = ParsePattern(row.pattern).size();
      if (row.displacementOffset != 0)
        size = std::max<std::size_t>(
            size, static_cast<std::size_t>(row.offset + row.displacementOffset + 4));
      if (!SetCodePagesReadable(image, placement.copy, size))
        throw std::runtime_error("cannot make a planted copy readable");
    }
  }
}

std::vector<unsigned char> SnapshotGameData(const GameImage& image) {
  return std::vector<unsigned char>(image.data, image.data + image.dataSize);
}

std::string GameDifferenceSinceStart(const GameImage& image,
                                     const std::vector<unsigned char>& dataBefore) {
  if (!SetCodeReadable(image, true)) throw std::runtime_error("cannot read the game's code");
  auto where = [&](const unsigned char* at, const char* part) {
    char text[96];
    std::snprintf(
        text, sizeof text, "the game's %s at base+0x%llX", part,
        static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(at) - image.base));
    return std::string(text);
  };
  const std::vector<unsigned char>& code = StartCode().empty() ? ThePristine().code : StartCode();
  auto codeEnd = image.area + std::min(code.size(), image.codeSize);
  auto differs = std::mismatch(image.area, codeEnd, code.begin());
  if (differs.first != codeEnd) return where(differs.first, "code");
  auto dataEnd = image.data + std::min(dataBefore.size(), image.dataSize);
  auto changed = std::mismatch(image.data, dataEnd, dataBefore.begin());
  if (changed.first != dataEnd) return where(changed.first, "data");
  return {};
}

void RestoreGameSinceStart(const GameImage& image, const std::vector<unsigned char>& dataBefore) {
  if (!SetCodeReadable(image, true)) throw std::runtime_error("cannot write the game's code");
  const std::vector<unsigned char>& code = StartCode().empty() ? ThePristine().code : StartCode();
  std::memcpy(image.area, code.data(), std::min(code.size(), image.codeSize));
  std::memcpy(image.data, dataBefore.data(), std::min(dataBefore.size(), image.dataSize));
}

void AfterLoad(ScenarioContext& context) {
  const GameImage& image = context.image;
  // Also after the plugin's own protection changes: the game's code is
  // written here once more.
  if (!SetCodeReadable(image, true)) throw std::runtime_error("cannot write the game's code");
  // The game starts running: its functions are reached through jumps to the
  // simulator's implementations. The load never reads code bytes after this.
  for (const FunctionStart& start : CurrentImageLayout().functionStarts) {
    auto* at = reinterpret_cast<unsigned char*>(start.at);
    const unsigned char jump[6] = {0xFF, 0x25, 0, 0, 0, 0};
    std::memcpy(at, jump, sizeof jump);
    auto target = reinterpret_cast<std::uintptr_t>(start.implementation);
    std::memcpy(at + sizeof jump, &target, sizeof target);
  }
}

}  // namespace sim

#include "game_process/plant.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "game/game_data.h"
#include "game/game_functions.h"
#include "game/signatures.h"
#include "game/virtual_tables.h"
#include "image/pattern_bytes.h"
#include "image/rng.h"
#include "image/rollover_code.h"
#include "image/x86_filler.h"
#include "mcm/handler_classes.h"

namespace sim {
namespace {

constexpr std::size_t kThunkSize = 14;  // FF 25 00000000 <address>

enum class ItemKind { kCopy, kFunction, kThunk, kRollover };

struct Item {
  ItemKind kind;
  std::size_t row = 0;   // kCopy, kFunction
  std::string function;  // kThunk: the implementation's name
  std::string label;     // kThunk: how an unexpected call of it reads
  std::size_t size = 0;
  std::size_t align = 1;
  std::uintptr_t at = 0;
};

Item Copy(std::size_t row, std::size_t size) { return {ItemKind::kCopy, row, {}, {}, size, 1, 0}; }

Item Thunk(std::string function, std::string label) {
  return {ItemKind::kThunk, 0, std::move(function), std::move(label), kThunkSize, 16, 0};
}

class Writer {
 public:
  Writer(const GameImage& image, PlantedImage* out) : image_(image), out_(out) {
    out_->owned.assign(image.codeSize, 0);
  }

  void Byte(std::uintptr_t at, std::uint8_t value) {
    if (at < image_.AreaBegin() || at >= image_.CodeEnd())
      throw std::logic_error("a plant runs outside the code part");
    std::size_t index = at - image_.AreaBegin();
    image_.area[index] = value;
    out_->owned[index] = 1;
  }
  void U32(std::uintptr_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) Byte(at + i, static_cast<std::uint8_t>(value >> (8 * i)));
  }
  void U64(std::uintptr_t at, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) Byte(at + i, static_cast<std::uint8_t>(value >> (8 * i)));
  }
  // The displacement of an instruction ending at `next` that reaches `target`.
  void Rel32(std::uintptr_t at, std::uintptr_t next, std::uintptr_t target) {
    auto distance = static_cast<std::int64_t>(target - next);
    if (distance < INT32_MIN || distance > INT32_MAX)
      throw std::logic_error("a displacement in the game image is out of reach");
    U32(at, static_cast<std::uint32_t>(static_cast<std::int32_t>(distance)));
  }
  void Thunk(std::uintptr_t at, const void* implementation) {
    Byte(at, 0xFF);
    Byte(at + 1, 0x25);
    U32(at + 2, 0);
    U64(at + 6, reinterpret_cast<std::uintptr_t>(implementation));
  }
  // The pattern's literal bytes; its wildcards keep the filler's.
  void Pattern(std::uintptr_t at, const PatternBytes& pattern) {
    for (std::size_t i = 0; i < pattern.size(); ++i)
      if (pattern.literal[i]) Byte(at + i, pattern.bytes[i]);
  }

 private:
  const GameImage& image_;
  PlantedImage* out_;
};

class DataAllocator {
 public:
  explicit DataAllocator(const GameImage& image)
      : image_(image), cursor_(image.DataBegin() + 0x100) {}
  std::uintptr_t Allocate(std::size_t size) {
    cursor_ = (cursor_ + 15) & ~std::uintptr_t{15};
    std::uintptr_t at = cursor_;
    cursor_ += size + 0x30;  // a little room between, as between real globals
    if (cursor_ > image_.DataBegin() + image_.dataSize)
      throw std::logic_error("the game's data does not fit its part of the image");
    return at;
  }

 private:
  const GameImage& image_;
  std::uintptr_t cursor_;
};

std::size_t RowIndexByName(const char* name) {
  for (std::size_t i = 0; i < kSignatureRowCount; ++i) {
    const char* rowName = SignatureRowAt(i).name;
    if (rowName && std::strcmp(rowName, name) == 0) return i;
  }
  throw std::logic_error(std::string("no row named ") + name);
}

// The hook site that calls the function from the rollover update.
std::size_t RolloverSite(const char* callee) {
  for (std::size_t i = 0; i < kSignatureRowCount; ++i) {
    const SignatureRow& row = SignatureRowAt(i);
    if (row.leads == Leads::kRolloverSite && std::strcmp(row.target, callee) == 0) return i;
  }
  throw std::logic_error(std::string("no rollover site calls ") + callee);
}

void Store64(std::uintptr_t at, std::uint64_t value) {
  std::memcpy(reinterpret_cast<void*>(at), &value, sizeof value);
}

}  // namespace

PlantedImage PlantImage(const GameImage& image, const std::vector<bool>& missing,
                        std::uint64_t seed) {
  PlantedImage out;
  ImageLayout& layout = out.layout;
  layout.rows.assign(kSignatureRowCount, {});
  Rng rng(seed);

  // What goes into the code part.
  std::vector<Item> items;
  std::vector<std::size_t> itemOf(kSignatureRowCount, SIZE_MAX);   // copy or function
  std::vector<std::size_t> thunkOf(kSignatureRowCount, SIZE_MAX);  // call targets
  std::vector<PatternBytes> patterns(kSignatureRowCount);
  std::size_t rolloverItem = SIZE_MAX;
  std::size_t refreshThunk = SIZE_MAX;
  std::map<std::size_t, std::size_t> slotThunks;  // stream class slot -> item
  const GameClass* stream = FindGameClass("BSResourceNiBinaryStream");
  if (!stream) throw std::logic_error("no stream class");

  const std::size_t updateSite = RolloverSite("HUDRollover::UpdateElements");
  const std::size_t clearSite = RolloverSite("HUDRollover::ClearElements");
  const RolloverCode rollover = MakeRolloverCode(missing[updateSite], missing[clearSite]);

  for (std::size_t i = 0; i < kSignatureRowCount; ++i) {
    const SignatureRow& row = SignatureRowAt(i);
    if (!row.pattern) continue;
    patterns[i] = ParsePattern(row.pattern);
    const std::size_t length = patterns[i].size();
    switch (row.leads) {
      case Leads::kFunction:
        // Room for the jump the function start becomes after the load.
        itemOf[i] = items.size();
        items.push_back({ItemKind::kFunction, i, {}, {}, std::max(length, kThunkSize) + 2, 16, 0});
        break;
      case Leads::kCallTarget:
        itemOf[i] = items.size();
        // Room for the call that may lie past the pattern's end.
        items.push_back(Copy(i, std::max(length, static_cast<std::size_t>(row.offset) + 5)));
        thunkOf[i] = items.size();
        items.push_back(Thunk(row.name, {}));
        break;
      case Leads::kRolloverSite:
        if (rolloverItem == SIZE_MAX) {
          rolloverItem = items.size();
          // The longest encoding's room whatever is left out, so that nothing
          // moves with it.
          std::size_t room = MakeRolloverCode(true, true).bytes.size();
          items.push_back({ItemKind::kRollover, 0, {}, {}, room, 16, 0});
          refreshThunk = items.size();
          items.push_back(Thunk("HUDRollover::RefreshPrompt", {}));
        }
        break;
      default:
        itemOf[i] = items.size();
        items.push_back(Copy(i, length));
        break;
    }
  }
  // Named slots lead into the game's code, as a game's own tables do.
  std::map<std::pair<const GameClass*, std::size_t>, std::size_t> classThunks;
  for (std::size_t c = 0; c < kGameClassCount; ++c) {
    const GameClass& gameClass = kGameClasses[c];
    if (!gameClass.namedThroughThunks) continue;
    for (const VirtualSlotName* named = gameClass.named; named->name; ++named) {
      auto slot = static_cast<std::size_t>(named->slot);
      classThunks[{&gameClass, slot}] = items.size();
      if (&gameClass == stream) slotThunks[slot] = items.size();
      items.push_back(Thunk(SlotFunctionName(gameClass, slot), SlotLabel(gameClass, slot)));
    }
  }

  // Spread them over the scanned code in shuffled order: one segment each, at
  // a random place inside it.
  const std::uintptr_t low = image.AreaBegin() + 0x100;
  const std::uintptr_t high = std::min<std::uintptr_t>(image.CodeEnd(), image.scanEnd) - 0x100;
  if (high <= low) throw std::logic_error("no room for code in the game image");
  std::vector<std::size_t> order(items.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[rng.BelowSize(i)]);
  const std::size_t segment = (high - low) / items.size();
  for (std::size_t j = 0; j < order.size(); ++j) {
    Item& item = items[order[j]];
    if (item.size + 64 > segment) throw std::logic_error("the game image is too small");
    std::uintptr_t at = low + j * segment + 16 + rng.BelowSize(segment - item.size - 48);
    item.at = at & ~static_cast<std::uintptr_t>(item.align - 1);
  }

  // The filler first; the plants are written over it.
  FillX86Code(image.area, image.codeSize, seed);
  Writer code(image, &out);

  // The game's data.
  std::memset(image.data, 0, image.dataSize);
  DataAllocator data(image);
  for (std::size_t i = 0; i < kEntryRowCount; ++i) {
    const SignatureRow& row = kEntryRows[i];
    if (row.leads == Leads::kPointerVariable) {
      layout.data[row.name] = data.Allocate(8);  // null until a scenario makes the object
    } else if (row.leads == Leads::kFloat) {
      std::uintptr_t at = data.Allocate(4);
      std::memcpy(reinterpret_cast<void*>(at), &kNewBatteryCapacityDefault, sizeof(float));
      layout.data[row.name] = at;
    }
  }
  for (const GameDataObject& object : kGameDataObjects)
    layout.data[object.name] = data.Allocate(object.size);
  for (std::size_t c = 0; c < kGameClassCount; ++c) {
    const GameClass& gameClass = kGameClasses[c];
    // The slot before a table is where MSVC keeps the class's type record;
    // these classes have none the plugin reads, so it stays null.
    std::uintptr_t table = data.Allocate(8 * (gameClass.slots + 1)) + 8;
    layout.data[gameClass.name] = table;
    for (std::size_t slot = 0; slot < gameClass.slots; ++slot) {
      std::uint64_t entry;
      auto thunk = classThunks.find({&gameClass, slot});
      if (thunk != classThunks.end())
        entry = items[thunk->second].at;
      else
        entry = reinterpret_cast<std::uintptr_t>(GameFunctionOrUnexpected(
            SlotFunctionName(gameClass, slot), SlotLabel(gameClass, slot)));
      Store64(table + 8 * slot, entry);
    }
  }

  // The native function handler classes of MCM and of another plugin.
  PlantHandlerClasses([&data](std::size_t size) { return data.Allocate(size); }, image.base,
                      layout);

  // Thunks: where the game's calls and the stream's table lead.
  for (const Item& item : items)
    if (item.kind == ItemKind::kThunk)
      code.Thunk(item.at, GameFunctionOrUnexpected(item.function, item.label));

  // What each row leads to, then its planted copy.
  for (std::size_t i = 0; i < kSignatureRowCount; ++i) {
    const SignatureRow& row = SignatureRowAt(i);
    RowPlacement& placement = layout.rows[i];
    switch (row.leads) {
      case Leads::kFunction:
        placement.leadsTo = items[itemOf[i]].at;
        break;
      case Leads::kCallTarget:
        placement.leadsTo = items[thunkOf[i]].at;
        break;
      case Leads::kPointerVariable:
      case Leads::kObject:
      case Leads::kFloat:
        placement.leadsTo = layout.data.at(row.name);
        break;
      case Leads::kVirtualTable:
        placement.leadsTo = layout.data.at(row.target);
        break;
      case Leads::kMethod:
        placement.leadsTo = items[slotThunks.at(static_cast<std::size_t>(row.slot))].at;
        break;
      case Leads::kRolloverSite:
        placement.leadsTo =
            items[rolloverItem].at + (i == updateSite ? rollover.updateCall : rollover.clearCall);
        break;
    }
    if (row.leads == Leads::kRolloverSite) {
      if (!missing[i]) placement.copy = placement.leadsTo;
      continue;
    }
    if (!row.pattern || missing[i]) continue;
    placement.copy = items[itemOf[i]].at;
    code.Pattern(placement.copy, patterns[i]);
    if (row.displacementOffset != 0) {
      // The resolver's arithmetic backwards: match + offset is the
      // instruction, its displacement counts from the instruction's end.
      std::uintptr_t instruction = placement.copy + static_cast<std::uintptr_t>(row.offset);
      if (row.leads == Leads::kCallTarget) code.Byte(instruction, 0xE8);
      code.Rel32(instruction + static_cast<std::uintptr_t>(row.displacementOffset),
                 instruction + static_cast<std::uintptr_t>(row.instructionLength),
                 placement.leadsTo);
    }
  }

  // The rollover update, calling the two functions of its rows and the
  // prompt refresh.
  {
    const Item& item = items[rolloverItem];
    for (std::size_t k = 0; k < rollover.bytes.size(); ++k)
      code.Byte(item.at + k, rollover.bytes[k]);
    auto call = [&](std::size_t offset, std::uintptr_t target) {
      code.Rel32(item.at + offset + 1, item.at + offset + 5, target);
    };
    call(rollover.updateCall, layout.rows[RowIndexByName("HUDRollover::UpdateElements")].leadsTo);
    call(rollover.clearCall, layout.rows[RowIndexByName("HUDRollover::ClearElements")].leadsTo);
    call(rollover.refreshCall, items[refreshThunk].at);
    layout.rolloverUpdate = item.at;
  }

  for (const Item& item : items)
    if (item.kind == ItemKind::kFunction)
      layout.functionStarts.push_back(
          {item.at, GameFunctionOrUnexpected(SignatureRowAt(item.row).name)});
  return out;
}

}  // namespace sim

/*
 * Builds handler classes by hand in the game image's data: for each entry of kHandlerClasses a
 * virtual table with a type record pointer in the slot before it. PlantHandlerClasses has
 * RecordFor choose that record and enters the table's address in layout.data under the name from
 * TableName, the same name HandlerClassTable asks for, so planting has to come before any lookup.
 * Records come from two RttiModule builders, one for the game image and one for a second module
 * laid out inside the image's data.
 */
#include "mcm/handler_classes.h"

#include <cstring>
#include <stdexcept>
#include <vector>

#include "mcm/handler_entries.h"

namespace sim {
namespace {

constexpr std::size_t kTableSlots = 2;                 // destructor, Invoke
constexpr std::size_t kOwnModuleSize = 0x2000;         // the other plugin's module
constexpr std::uintptr_t kUnreadableAddress = 0x8000;  // below every mapping, on both systems
constexpr std::size_t kLongNameLength = 300;

// GFxFunctionHandler's bases as MCM's build of the Scaleform headers has them.
const std::vector<std::string> kHandlerBases = {
    ".?AVGFxFunctionHandler@@",
    ".?AV?$GRefCountBase@VGFxFunctionHandler@@$01@@",
    ".?AV?$GRefCountBaseStatImpl@VGRefCountImpl@@$01@@",
    ".?AVGRefCountImpl@@",
    ".?AVGRefCountImplCore@@",
};

std::string TableName(const HandlerClass& handlerClass) {
  return std::string("handler-class:") + handlerClass.key;
}

std::vector<std::string> Chain(const char* decorated) {
  std::vector<std::string> chain{decorated};
  chain.insert(chain.end(), kHandlerBases.begin(), kHandlerBases.end());
  return chain;
}

void Put32(std::uintptr_t at, std::uint32_t value) {
  std::memcpy(reinterpret_cast<void*>(at), &value, sizeof value);
}

// What the slot before the table holds, by the class's kind of record.
std::uintptr_t RecordFor(const HandlerClass& handlerClass, RttiModule& game, RttiModule& own) {
  switch (handlerClass.record) {
    case TypeRecord::kValid:
      return game.Locator(Chain(handlerClass.decorated));
    case TypeRecord::kOwnModule:
      return own.Locator(Chain(handlerClass.decorated));
    case TypeRecord::kNone:
      return 0;
    case TypeRecord::kJunk: {
      std::uintptr_t junk = game.Allocate(64);
      // Fills the 64 bytes with 16 different words. Each product is cut to 32 bits, so the first,
      // for i = 0, is 0xD4B20F53.
      for (std::size_t i = 0; i < 64; i += 4) Put32(junk + i, 0x9C3B5A71u * (i + 3));
      return junk;
    }
    case TypeRecord::kWrongSignature: {
      std::uintptr_t locator = game.Locator(Chain(handlerClass.decorated));
      // The signature is the locator's first word; the rest stays as Locator built it.
      Put32(locator, 0);
      return locator;
    }
    case TypeRecord::kBadSelf: {
      std::uintptr_t locator = game.Locator(Chain(handlerClass.decorated));
      // A reader subtracts the self-offset from the locator's address to find the module base.
      // With 0x40 taken off the offset it arrives 0x40 above the real base, where no module header
      // begins.
      Put32(locator + kLocatorSelf, static_cast<std::uint32_t>(game.Relative(locator) - 0x40));
      return locator;
    }
    case TypeRecord::kUnreadable:
      return kUnreadableAddress;
    case TypeRecord::kLongName: {
      // Comes to 306 characters: 4 in front, 300 times N and 2 behind.
      std::string name = ".?AV" + std::string(kLongNameLength, 'N') + "@@";
      return game.Locator(Chain(name.c_str()));
    }
  }
  // Reached only with a value outside the enum, as each named kind returns above.
  throw std::logic_error("a handler class without a kind of type record");
}

}  // namespace

// The key also forms the name in layout.data, so it must be unique: a repeated one would overwrite
// the earlier table, while FindHandlerClass would still return the first entry.
const HandlerClass kHandlerClasses[] = {
    {"GetKeybind", "MCM", "GetKeybind", ".?AVGetKeybind@ScaleformMCM@@", TypeRecord::kValid},
    {"SetKeybind", "MCM", "SetKeybind", ".?AVSetKeybind@ScaleformMCM@@", TypeRecord::kValid},
    {"RemapKeybind", "MCM", "RemapKeybind", ".?AVRemapKeybind@ScaleformMCM@@", TypeRecord::kValid},
    {"ClearKeybind", "MCM", "ClearKeybind", ".?AVClearKeybind@ScaleformMCM@@", TypeRecord::kValid},
    // Another plugin's: the same short name in its own namespace, in its own
    // module; a struct of MCM's name; and records that are broken in every
    // way a reader must survive, most of them carrying MCM's name.
    {"otherPlugin", "OtherPlugin", "otherSetKeybind", ".?AVSetKeybind@OtherMod@@",
     TypeRecord::kOwnModule},
    {"structLookalike", "OtherPlugin", "structSetKeybind", ".?AUSetKeybind@ScaleformMCM@@",
     TypeRecord::kValid},
    {"noTypeInfo", "OtherPlugin", "noTypeInfo", "", TypeRecord::kNone},
    {"junkLocator", "OtherPlugin", "junkLocator", "", TypeRecord::kJunk},
    {"wrongSignature", "OtherPlugin", "wrongSignature", ".?AVSetKeybind@ScaleformMCM@@",
     TypeRecord::kWrongSignature},
    {"badSelfOffset", "OtherPlugin", "badSelfOffset", ".?AVSetKeybind@ScaleformMCM@@",
     TypeRecord::kBadSelf},
    {"unreadableLocator", "OtherPlugin", "unreadableLocator", "", TypeRecord::kUnreadable},
    {"longName", "OtherPlugin", "longName", "", TypeRecord::kLongName},
};
const std::size_t kHandlerClassCount = sizeof kHandlerClasses / sizeof kHandlerClasses[0];
// Kept by hand: it must equal the number of MCM entries at the head of the table, so adding one
// there means raising it.
const std::size_t kMcmClassCount = 4;

const HandlerClass* FindHandlerClass(const std::string& key) {
  for (const HandlerClass& handlerClass : kHandlerClasses)
    if (key == handlerClass.key) return &handlerClass;
  return nullptr;
}

std::string HandlerClassLabel(const HandlerClass& handlerClass) {
  if (std::strcmp(handlerClass.owner, "MCM") == 0)
    return std::string("ScaleformMCM::") + handlerClass.key;
  return handlerClass.key;
}

void PlantHandlerClasses(const ModuleAllocator& allocate, std::uintptr_t imageBase,
                         ImageLayout& layout) {
  // type_info's own table, which every type descriptor names first.
  std::uintptr_t typeInfoTable = allocate(16) + 8;
  RttiModule game(imageBase, allocate, typeInfoTable);

  // The other plugin's module: its headers, then room for its records.
  std::uintptr_t ownBase = allocate(kOwnModuleSize + 0x1000);
  // Rounds up to a 4 KiB page, 0x12345010 becoming 0x12346000. The extra 0x1000 bytes requested
  // above make up for what the rounding skips.
  ownBase = (ownBase + 0xFFF) & ~std::uintptr_t{0xFFF};
  WriteModuleHeaders(ownBase, static_cast<std::uint32_t>(kOwnModuleSize));
  std::uintptr_t ownCursor = ownBase + 0x200;
  RttiModule own(
      ownBase,
      [ownBase, ownCursor](std::size_t size) mutable {
        // Moves the lambda's own copy of ownCursor; the outer variable stays as it was. Starts are
        // rounded up to 16 bytes, so after 24 bytes at offset 0x200 the next record begins at
        // 0x220.
        ownCursor = (ownCursor + 15) & ~std::uintptr_t{15};
        std::uintptr_t at = ownCursor;
        ownCursor += size;
        if (ownCursor > ownBase + kOwnModuleSize)
          throw std::logic_error("the other plugin's records do not fit its module");
        return at;
      },
      typeInfoTable);

  for (const HandlerClass& handlerClass : kHandlerClasses) {
    std::uintptr_t record = RecordFor(handlerClass, game, own);
    // 24 bytes: one slot for the record, then the two functions.
    std::uintptr_t slots = allocate(8 * (kTableSlots + 1));
    std::memcpy(reinterpret_cast<void*>(slots), &record, 8);
    // The table's address is that of slot 0, which leaves the record pointer at table - 8, where
    // MSVC's layout has it.
    std::uintptr_t table = slots + 8;
    // The classes all share these two functions, so only the record in front tells one table from
    // another.
    const void* entries[kTableSlots] = {reinterpret_cast<const void*>(&ModuleHandlerDestructor),
                                        reinterpret_cast<const void*>(&ModuleHandlerInvoke)};
    std::memcpy(reinterpret_cast<void*>(table), entries, sizeof entries);
    layout.data[TableName(handlerClass)] = table;
  }
}

void* const* HandlerClassTable(const HandlerClass& handlerClass) {
  return GameData<void* const>(TableName(handlerClass));
}

}  // namespace sim

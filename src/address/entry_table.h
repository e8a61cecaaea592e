#pragma once
// The game entry-point table as data: 103 rows in the order they are
// resolved, each with the slot it fills. The names are also the keys of the
// address cache file, character for character.
#include <cstddef>
#include <cstdint>
#include <span>

#include "address/resolver.h"
#include "game/slot.h"

namespace lw::address {

enum class EntryKind {
  kFunction,       // the pattern starts at the function
  kCallTarget,     // the target of a call inside the pattern
  kGlobalPointer,  // a variable holding a pointer to a game object
  kGlobalObject,   // a game object used in place
  kFloat,          // a float in the game's data
  kVirtualTable,   // the stream class's table; no slot, read by the rows after it
  kVirtualMethod,  // entry `tableIndex` of that table
};

struct EntryRow {
  const char* name;     // null for the virtual table
  const char* pattern;  // null for the virtual methods
  std::int32_t offset;
  std::int32_t displacementOffset;
  std::int32_t instructionLength;
  EntryKind kind;
  std::int32_t tableIndex;  // kVirtualMethod only
  game::SlotBase* slot;     // null for the virtual table
};

inline constexpr std::size_t kEntryCount = 103;

std::span<const EntryRow, kEntryCount> EntryTable();

// A signature that another step of the load resolves later (the hook
// sites). It is searched for in the same pass as the rows, so that its own
// resolution finds the match in the memo.
struct LaterSignature {
  const char* pattern;
  std::int32_t offset;
  std::int32_t displacementOffset;
  std::int32_t instructionLength;
};

// Resolves every row in table order and fills its slot. Throws
// no_result_exception at the first row that can't be resolved; the rows
// before it keep their slots (and their cache lines).
void ResolveEntryPoints(std::span<const LaterSignature> later = {});

struct ResolverContext;
// The same against a given context (tests, benchmarks).
void ResolveEntryPointsIn(const ResolverContext& context,
                          std::span<const LaterSignature> later = {});

}  // namespace lw::address

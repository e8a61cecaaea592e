#pragma once
// The game's side of the signature tables: every entry the plugin resolves at
// load and every hook site, with the pattern the game's code must hold and
// what the planted copy leads to. Written independently of the plugin's own
// table, so that a typo on either side shows up as a failed start.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sim {

enum class Leads {
  kFunction,         // the pattern begins the function
  kCallTarget,       // a call (E8 rel32) at match + offset targets the function
  kPointerVariable,  // a RIP-relative operand: a variable holding a pointer
  kObject,           // a RIP-relative operand: an object in the game's data
  kFloat,            // a RIP-relative float load
  kVirtualTable,     // a RIP-relative load of a class's virtual table
  kMethod,           // no pattern: an entry of the stream class's virtual table
  kRolloverSite,     // a call site inside the game's rollover update
};

struct SignatureRow {
  const char* name;     // null for the unnamed rows (cache key "SIG_...")
  const char* pattern;  // null for the method rows
  int offset;
  int displacementOffset;
  int instructionLength;
  Leads leads;
  // The class whose table a kVirtualTable/kMethod row reaches, or the function
  // a kRolloverSite calls; null when the row's own name says it.
  const char* target;
  int slot;  // kMethod: the virtual table entry
};

inline constexpr std::size_t kEntryRowCount = 103;
inline constexpr std::size_t kHookRowCount = 5;
extern const SignatureRow kEntryRows[kEntryRowCount];
extern const SignatureRow kHookRows[kHookRowCount];

// Entry rows first, then the hook sites: the order the plugin resolves them in.
inline constexpr std::size_t kSignatureRowCount = kEntryRowCount + kHookRowCount;
const SignatureRow& SignatureRowAt(std::size_t index);

// The key of a row in the address cache file.
std::string CacheKey(const SignatureRow& row);
// The key of the line that keeps where the row's pattern matched, beside the
// row's own line; empty for a row whose address is that place itself.
std::string SiteCacheKey(const SignatureRow& row);
// What a scenario calls a row: its name, or "SIG:" + its pattern.
std::string ScenarioName(const SignatureRow& row);
// The row a scenario names, or null.
const SignatureRow* FindRowByScenarioName(std::string_view name);

// The three numbers of a row folded into one signed 32-bit value; the fields
// overlap, as the plugin's cache key has them.
constexpr std::int32_t PackNumbers(int offset, int displacementOffset, int instructionLength) {
  std::uint32_t packed = (((static_cast<std::uint32_t>(offset) * 4u) |
                           (static_cast<std::uint32_t>(displacementOffset) & 0xFFu)) *
                          4u) |
                         (static_cast<std::uint32_t>(instructionLength) & 0xFFu);
  return static_cast<std::int32_t>(packed);
}
static_assert(PackNumbers(0, 3, 7) == 15 && PackNumbers(25, 1, 5) == 405 &&
              PackNumbers(0, 1, 5) == 5 && PackNumbers(0, 4, 8) == 24 && PackNumbers(0, 0, 0) == 0);

// FNV-1a over pattern + "_" + the decimal of the packed numbers, as the plugin
// keys unnamed rows.
constexpr std::uint64_t PatternKeyHash(std::string_view pattern, int offset, int displacementOffset,
                                       int instructionLength) {
  std::int32_t signedPacked = PackNumbers(offset, displacementOffset, instructionLength);
  std::uint64_t h = 0xcbf29ce484222325ull;
  auto mix = [&h](unsigned char c) {
    h ^= c;
    h *= 0x100000001b3ull;
  };
  for (char c : pattern) mix(static_cast<unsigned char>(c));
  mix('_');
  // The decimal text of a signed 32-bit value, most significant digit first.
  std::int64_t value = signedPacked;
  if (value < 0) {
    mix('-');
    value = -value;
  }
  char digits[12] = {};
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) mix(static_cast<unsigned char>(digits[--count]));
  return h;
}

static_assert(PatternKeyHash("48 8D 05 ? ? ? ? 48 8D 4B 30 48 89 03 48 8D 05 ? ? ? ? 48 89 01", 0,
                             3, 7) == 0x5D0D9519F9B1864Dull,
              "the stream table's documented cache key");

}  // namespace sim

#pragma once
// Byte signatures: the text form ("E8 ? ? ? ? 48 8B"), the parsed record with
// the state of its search, and the process-wide memo of matches found so far.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lw::address {

// Remembers every match a scan found, so a text searched again in this
// process is answered after a cheap check of the bytes at the old address.
class SignatureMatchMemo {
 public:
  struct Entry {
    std::uintptr_t address;
    // End of the readable memory the match was found in; a check of the
    // entry never reads at or past it.
    std::uintptr_t readEnd;
  };
  using Map = std::multimap<std::uint64_t, Entry>;

  // The memo every resolution of the plugin uses.
  static SignatureMatchMemo& Process();

  // Equal keys keep the order of insertion.
  void Insert(std::uint64_t textHash, std::uintptr_t address, std::uintptr_t readEnd);
  const Map& Entries() const { return entries_; }
  std::size_t Size() const { return entries_.size(); }

 private:
  Map entries_;
};

// 64-bit FNV-1 (multiply, then XOR) over the text, each character taken as a
// signed 8-bit value widened to 64 bits; spaces count.
std::uint64_t PatternTextHash(const char* text, std::size_t textLength);

// One pass over the text: digit pairs become literal bytes ('x' in the mask),
// each '?' a wildcard byte (0, '?'); everything else is skipped. A '?' between
// the two digits of a pair does not break the pair; a lone last digit is
// dropped.
void ParsePattern(const char* text, std::size_t textLength, std::string* bytes, std::string* mask);

// A parsed signature and its search. A done record is never scanned again.
struct SignaturePattern {
  // Parses the text and consults the process memo.
  SignaturePattern(const char* text, std::size_t textLength);
  // The same against a memo of the caller's (tests, benchmarks).
  SignaturePattern(const char* text, std::size_t textLength, SignatureMatchMemo& memo);

  // True when every literal byte equals the memory at address + i. Reads
  // `length` bytes; the caller makes sure they are there.
  bool MatchesAt(const std::uint8_t* address) const;

  // A match a scan found: appended to matches and remembered in the memo,
  // with the end of the memory it was found in.
  void Record(std::uintptr_t address, std::uintptr_t readEnd);

  std::string bytes;  // literal values, 0 at wildcards
  std::string mask;   // 'x' literal, '?' wildcard
  std::uint64_t textHash = 0;
  std::size_t length = 0;
  std::vector<std::uintptr_t> matches;  // in the order found
  bool done = false;
  SignatureMatchMemo* memo = nullptr;  // where scans of this record are remembered
};

}  // namespace lw::address

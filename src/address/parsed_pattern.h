#pragma once
// The parsed form of a signature text, made once per process for each entry
// that asks: a load resolves every entry, and checks every cached site
// against its pattern, so parsing the same texts again each time is waste.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "address/pattern.h"

namespace lw::address {

struct ParsedPattern {
  std::string bytes;  // as ParsePattern gives them
  std::string mask;
  std::uint64_t textHash = 0;  // PatternTextHash of the whole text
  // The runs of literal bytes, compared a run at a time.
  struct Run {
    std::uint32_t at;
    std::uint32_t length;
  };
  std::vector<Run> runs;
  std::size_t Length() const { return mask.size(); }
  // True when every literal byte equals the memory at address + i; reads
  // Length() bytes.
  bool MatchesAt(const std::uint8_t* address) const;
};

// The parse of the NUL-terminated text, kept for the process under the
// text's address (the entry tables' texts never move). Safe from several
// threads. A text not kept (a new text at an address a kept one had, or
// more texts than the table holds) is parsed into *scratch, which is what
// is answered then.
const ParsedPattern& ParsedPatternOf(const char* text, ParsedPattern* scratch);

// What SignaturePattern's memo check finds first for the pattern: the
// earliest remembered address whose bytes still match; 0 when none does.
std::uintptr_t FirstRememberedMatch(const SignatureMatchMemo& memo, const ParsedPattern& pattern);

}  // namespace lw::address

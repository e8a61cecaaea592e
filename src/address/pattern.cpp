#include "address/pattern.h"

#include "address/fnv.h"

namespace lw::address {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

SignatureMatchMemo& SignatureMatchMemo::Process() {
  static SignatureMatchMemo memo;
  return memo;
}

void SignatureMatchMemo::Insert(std::uint64_t textHash, std::uintptr_t address,
                                std::uintptr_t readEnd) {
  // multimap::insert places a new element after the equal keys already there.
  entries_.insert({textHash, Entry{address, readEnd}});
}

std::uint64_t PatternTextHash(const char* text, std::size_t textLength) {
  std::uint64_t h = kFnvOffsetBasis;
  for (std::size_t i = 0; i < textLength; ++i) {
    // The character as a signed byte, sign-extended: characters from 0x80 up
    // XOR in a value with the upper bits set.
    auto widened = static_cast<std::uint64_t>(
        static_cast<std::int64_t>(static_cast<signed char>(static_cast<unsigned char>(text[i]))));
    h *= kFnvPrime;
    h ^= widened;
  }
  return h;
}

void ParsePattern(const char* text, std::size_t textLength, std::string* bytes, std::string* mask) {
  bytes->clear();
  mask->clear();
  bool pending = false;
  unsigned high = 0;
  for (std::size_t i = 0; i < textLength; ++i) {
    char c = text[i];
    if (c == '?') {
      bytes->push_back('\0');
      mask->push_back('?');
      continue;
    }
    int v = HexValue(c);
    if (v < 0) continue;  // spaces and everything else
    if (!pending) {
      high = static_cast<unsigned>(v) << 4;
      pending = true;
    } else {
      bytes->push_back(static_cast<char>(high | static_cast<unsigned>(v)));
      mask->push_back('x');
      pending = false;
    }
  }
}

SignaturePattern::SignaturePattern(const char* text, std::size_t textLength)
    : SignaturePattern(text, textLength, SignatureMatchMemo::Process()) {}

SignaturePattern::SignaturePattern(const char* text, std::size_t textLength,
                                   SignatureMatchMemo& rememberIn)
    : memo(&rememberIn) {
  textHash = PatternTextHash(text, textLength);
  done = false;
  ParsePattern(text, textLength, &bytes, &mask);
  length = mask.size();

  // A remembered address counts only while its bytes still match: a hook
  // written over it, or a different text with the same hash, fails here.
  auto [first, last] = memo->Entries().equal_range(textHash);
  for (auto it = first; it != last; ++it) {
    const SignatureMatchMemo::Entry& entry = it->second;
    if (entry.address > entry.readEnd || entry.readEnd - entry.address < length) continue;
    if (MatchesAt(reinterpret_cast<const std::uint8_t*>(entry.address)))
      matches.push_back(entry.address);
  }
  if (!matches.empty()) done = true;
}

bool SignaturePattern::MatchesAt(const std::uint8_t* address) const {
  for (std::size_t i = 0; i < length; ++i) {
    if (mask[i] != '?' && address[i] != static_cast<std::uint8_t>(bytes[i])) return false;
  }
  return true;
}

void SignaturePattern::Record(std::uintptr_t address, std::uintptr_t readEnd) {
  matches.push_back(address);
  if (memo) memo->Insert(textHash, address, readEnd);
}

}  // namespace lw::address

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "address/pattern.h"
#include "address/scan.h"
#include "address/scan_batch.h"

namespace {
using lw::address::BufferRegion;
using lw::address::ScanFirstMatches;
using lw::address::ScanIn;
using lw::address::ScanMethod;
using lw::address::SignatureMatchMemo;
using lw::address::SignaturePattern;

// Pattern text for bytes [at, at + length) of the buffer, some bytes wildcards.
std::string TextAt(const std::vector<std::uint8_t>& buffer, std::size_t at, std::size_t length,
                   std::mt19937& rng) {
  static const char* kHex = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    if (!text.empty()) text += ' ';
    if (rng() % 4 == 0) {
      text += '?';
    } else {
      std::uint8_t b = at + i < buffer.size() ? buffer[at + i] : static_cast<std::uint8_t>(rng());
      text += kHex[b >> 4];
      text += kHex[b & 15];
    }
  }
  return text;
}

std::vector<std::pair<std::uint64_t, std::uintptr_t>> Contents(const SignatureMatchMemo& memo) {
  std::vector<std::pair<std::uint64_t, std::uintptr_t>> out;
  for (const auto& [key, entry] : memo.Entries()) out.emplace_back(key, entry.address);
  return out;
}

// Many patterns searched together answer exactly what one limit-1 plain scan
// of each answers: the same first match, the same memo, the same done flags.
TEST(ScanFirstMatches, AgreesWithAPlainScanOfEachPattern) {
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    std::mt19937 rng(seed);
    // A small alphabet makes repeated and overlapping matches common.
    std::vector<std::uint8_t> buffer(2000 + rng() % 3000);
    const std::uint8_t alphabet[] = {0x48, 0x8B, 0x00, 0xE8, 0x89, 0x24, 0x5C, 0xC3};
    for (auto& b : buffer)
      b = rng() % 5 == 0 ? static_cast<std::uint8_t>(rng()) : alphabet[rng() % 8];

    std::vector<std::string> texts;
    for (int i = 0; i < 40; ++i) {
      std::size_t length = 1 + rng() % 12;
      // Also positions whose pattern would run past the end of the buffer.
      std::size_t at = rng() % (buffer.size() + 4);
      texts.push_back(TextAt(buffer, at, length, rng));
    }
    texts.push_back("? ? ?");   // nothing to anchor on: left to its own scan
    texts.push_back("48");      // a single literal: likewise
    texts.push_back(texts[3]);  // a text met twice

    SignatureMatchMemo batchMemo, plainMemo;
    std::vector<std::unique_ptr<SignaturePattern>> batch, plain;
    std::vector<SignaturePattern*> pointers;
    for (const std::string& text : texts) {
      batch.push_back(std::make_unique<SignaturePattern>(text.c_str(), text.size(), batchMemo));
      pointers.push_back(batch.back().get());
    }
    auto region = BufferRegion(buffer.data(), buffer.size());
    ScanFirstMatches(pointers, region);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " text '" + texts[i] + "'");
      plain.push_back(
          std::make_unique<SignaturePattern>(texts[i].c_str(), texts[i].size(), plainMemo));
      SignaturePattern& p = *plain.back();
      SignaturePattern& b = *batch[i];
      // Records without two adjacent literal bytes, and a text met before,
      // are left for their own scan.
      bool anchored = b.mask.find("xx") != std::string::npos;
      for (std::size_t j = 0; j < i; ++j) anchored = anchored && texts[j] != texts[i];
      if (!anchored) {
        EXPECT_FALSE(b.done);
        EXPECT_TRUE(b.matches.empty());
        continue;
      }
      ScanIn(p, region, 1, ScanMethod::kPlain);
      EXPECT_TRUE(b.done);
      EXPECT_EQ(b.matches, p.matches);
    }
    // The twice-met text, built after the batch, is answered from the memo.
    SignaturePattern again(texts.back().c_str(), texts.back().size(), batchMemo);
    SignaturePattern reference(texts.back().c_str(), texts.back().size(), plainMemo);
    EXPECT_EQ(again.done, reference.done);
    EXPECT_EQ(again.matches, reference.matches);
    EXPECT_EQ(Contents(batchMemo), Contents(plainMemo)) << "seed " << seed;
  }
}

TEST(ScanFirstMatches, LeavesDoneRecordsAloneAndStopsAtTheRegionsEnd) {
  std::vector<std::uint8_t> buffer = {0x10, 0x48, 0x8B, 0x05, 0x48, 0x8B};
  SignatureMatchMemo memo;
  SignaturePattern tail("48 8B 05 11", 11, memo);  // would need a byte past the end
  SignaturePattern last("48 8B", 5, memo);
  SignaturePattern settled("10 48", 5, memo);
  settled.done = true;
  SignaturePattern* records[] = {&tail, &last, &settled};
  ScanFirstMatches(records, BufferRegion(buffer.data(), buffer.size()));
  EXPECT_TRUE(tail.done);
  EXPECT_TRUE(tail.matches.empty());
  ASSERT_EQ(last.matches.size(), 1u);
  EXPECT_EQ(last.matches[0], reinterpret_cast<std::uintptr_t>(buffer.data() + 1));
  EXPECT_TRUE(settled.matches.empty());
  EXPECT_EQ(memo.Size(), 1u);
}

}  // namespace

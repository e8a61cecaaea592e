// The scan: limits, region bounds, reads that stop at the end of memory, and
// the filtered scans giving exactly what the plain walk gives.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "address/cpu_features.h"
#include "address/pattern.h"
#include "address/scan.h"
#include "test_resolver_support.h"

namespace {

using lw::address::BufferRegion;
using lw::address::ScanIn;
using lw::address::ScanMethod;
using lw::address::ScanRegion;
using lw::address::SignatureMatchMemo;
using lw::address::SignaturePattern;
using lw_test::GuardedBuffer;

std::vector<ScanMethod> Methods() {
  std::vector<ScanMethod> m = {ScanMethod::kPlain, ScanMethod::kFast, ScanMethod::kSse2};
  if (lw::address::CpuHasAvx2()) m.push_back(ScanMethod::kAvx2);
  return m;
}

const char* Name(ScanMethod m) {
  switch (m) {
    case ScanMethod::kPlain:
      return "plain";
    case ScanMethod::kFast:
      return "fast";
    case ScanMethod::kSse2:
      return "sse2";
    case ScanMethod::kAvx2:
      return "avx2";
    case ScanMethod::kSsse3:
      return "ssse3";
  }
  return "?";
}

std::vector<std::uintptr_t> ScanBuffer(const char* text, const std::uint8_t* data, std::size_t size,
                                       std::int32_t limit, ScanMethod method,
                                       SignatureMatchMemo& memo) {
  SignaturePattern p(text, std::strlen(text), memo);
  ScanIn(p, BufferRegion(data, size), limit, method);
  EXPECT_TRUE(p.done);
  return p.matches;
}

class ScanMethods : public ::testing::TestWithParam<ScanMethod> {};

INSTANTIATE_TEST_SUITE_P(All, ScanMethods, ::testing::ValuesIn(Methods()),
                         [](const auto& info) { return std::string(Name(info.param)); });

TEST_P(ScanMethods, LimitDecidesHowManyMatchesAreCollected) {
  // Two copies, 100 bytes apart, in a buffer long enough for the wide paths.
  std::vector<std::uint8_t> buffer(300, 0x90);
  const std::uint8_t code[] = {0xE8, 0x11, 0x22, 0x33, 0x44, 0x48, 0x8B};
  std::memcpy(&buffer[70], code, sizeof code);
  std::memcpy(&buffer[170], code, sizeof code);
  const auto base = reinterpret_cast<std::uintptr_t>(buffer.data());
  const std::vector<std::uintptr_t> lower = {base + 70};
  const std::vector<std::uintptr_t> both = {base + 70, base + 170};

  struct {
    std::int32_t limit;
    const std::vector<std::uintptr_t>* expected;
  } const cases[] = {{1, &lower}, {2, &both},  {3, &both},
                     {0, &both},  {-1, &both}, {0x7FFFFFFF, &both}};
  for (const auto& c : cases) {
    SignatureMatchMemo memo;
    EXPECT_EQ(
        ScanBuffer("E8 ? ? ? ? 48 8B", buffer.data(), buffer.size(), c.limit, GetParam(), memo),
        *c.expected)
        << "limit " << c.limit;
    EXPECT_EQ(memo.Size(), c.expected->size()) << "every match found is remembered";
  }
}

TEST_P(ScanMethods, AbsentPatternLeavesNoMatchesAndIsDone) {
  std::vector<std::uint8_t> buffer(200, 0x48);
  SignatureMatchMemo memo;
  EXPECT_TRUE(ScanBuffer("48 8B 05", buffer.data(), buffer.size(), 1, GetParam(), memo).empty());
  EXPECT_EQ(memo.Size(), 0u);
}

TEST_P(ScanMethods, EmptyAndWildcardOnlyPatternsMatchAtEveryPositionTheyFit) {
  std::vector<std::uint8_t> buffer(40, 0x00);
  const auto base = reinterpret_cast<std::uintptr_t>(buffer.data());
  SignatureMatchMemo memo;
  EXPECT_EQ(ScanBuffer("", buffer.data(), buffer.size(), 1, GetParam(), memo),
            std::vector<std::uintptr_t>{base});
  EXPECT_EQ(ScanBuffer("xyz ,;|", buffer.data(), buffer.size(), 0, GetParam(), memo).size(), 40u);
  EXPECT_EQ(ScanBuffer("? ? ?", buffer.data(), buffer.size(), 0, GetParam(), memo).size(), 38u);
  EXPECT_TRUE(ScanBuffer("?", buffer.data(), 0, 0, GetParam(), memo).empty());
}

TEST_P(ScanMethods, NeverReadsPastTheEndOfTheBuffer) {
  // Every length of buffer up to 100 ends right before an inaccessible page.
  // The pattern's first three bytes sit at the very end, so it would match
  // only if the scan read the bytes that are not there; the scan must not
  // fault, and must not match.
  for (std::size_t size = 0; size <= 100; ++size) {
    GuardedBuffer buffer(size);
    std::memset(buffer.data(), 0x48, size);
    const std::uint8_t head[] = {0x41, 0x8B, 0x7C};
    if (size >= 3) std::memcpy(buffer.data() + size - 3, head, 3);
    SignatureMatchMemo memo;
    EXPECT_TRUE(ScanBuffer("41 8B 7C ? 24", buffer.data(), size, 0, GetParam(), memo).empty())
        << "size " << size;
    // Wildcards at the end are bytes to read too.
    EXPECT_TRUE(ScanBuffer("41 8B 7C ?", buffer.data(), size, 0, GetParam(), memo).empty())
        << "size " << size;
    if (size >= 3) {
      // Ending exactly at the last byte is a match.
      EXPECT_EQ(ScanBuffer("41 8B 7C", buffer.data(), size, 0, GetParam(), memo),
                std::vector<std::uintptr_t>{buffer.address() + size - 3})
          << "size " << size;
    }
  }
}

TEST(ScanRegion, ImageRegionRunsFromTheBaseToSizeOfCodeAndReadsToSizeOfImage) {
  lw_test::TestImage image(0x1000, 0x1006);
  ScanRegion region = lw::address::ImageRegionAt(image.base());
  EXPECT_EQ(region.begin, image.base());
  EXPECT_EQ(region.positions, 0x1001u);  // both ends are start positions
  EXPECT_EQ(region.readEnd, image.base() + 0x1006);
  EXPECT_EQ(lw::address::ImageRegionAt(0).positions, 0u);

  struct {
    std::size_t at;
    const char* text;
    bool found;
  } const cases[] = {
      {0x0FFF, "C7 05 11", true},
      {0x1000, "C7 05 11", true},              // the last start position
      {0x1001, "C7 05 11", false},             // one past it
      {0x1003, "C7 05 11", false},             // ends exactly at SizeOfImage, but starts too late
      {0x1000, "C7 05 11 22 33 44", true},     // runs past SizeOfCode: still read
      {0x1000, "C7 05 11 22 33 44 ?", false},  // would read past SizeOfImage
  };
  for (const auto& c : cases) {
    image.ClearCode();
    image.Put(c.at, {0xC7, 0x05, 0x11, 0x22, 0x33, 0x44});
    for (ScanMethod method : Methods()) {
      SignatureMatchMemo memo;
      SignaturePattern p(c.text, std::strlen(c.text), memo);
      ScanIn(p, region, 0, method);
      std::vector<std::uintptr_t> expected;
      if (c.found) expected.push_back(image.base() + c.at);
      EXPECT_EQ(p.matches, expected) << c.text << " at " << c.at << " " << Name(method);
    }
  }
}

// Random buffers over a small alphabet (so that partial matches are common)
// and patterns cut out of them with random wildcards: every filtered scan
// must give the plain walk's answer for every limit.
TEST(ScanEquivalence, FilteredScansGiveThePlainWalksMatches) {
  std::mt19937_64 rng(20240611);
  const std::uint8_t alphabet[] = {0x48, 0x8B, 0x00, 0xE8, 0x89, 0xFF, 0x0F, 0x24, 0xCC, 0x05};
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  // Of the patterns cut out of a buffer, how many the plain walk found
  // nowhere, and how many it found more often than the largest limit.
  int absent = 0;
  int pastEveryLimit = 0;
  for (int round = 0; round < 400; ++round) {
    const std::size_t size = pick(260);
    GuardedBuffer buffer(size);
    const std::size_t letters = 2 + pick(sizeof alphabet - 1);
    for (std::size_t i = 0; i < size; ++i) buffer.data()[i] = alphabet[pick(letters)];

    for (int k = 0; k < 12; ++k) {
      std::string text;
      const int shape = static_cast<int>(pick(6));
      if (shape == 0) {
        text = "";  // length 0
      } else if (shape == 1) {
        text = std::string(1 + pick(6), '?');  // wildcards only
      } else {
        // A piece of the buffer, often the very last bytes, sometimes with
        // one more byte than is left.
        std::size_t length = 1 + pick(12);
        std::size_t start = size == 0 ? 0 : pick(size);
        if (shape == 2 && size >= length) start = size - length;
        char hex[4];
        for (std::size_t i = 0; i < length; ++i) {
          std::size_t at = start + i;
          if (at >= size || pick(4) == 0) {
            text += at >= size && pick(2) ? "CC " : "? ";
          } else {
            std::snprintf(hex, sizeof hex, "%02X ", buffer.data()[at]);
            text += hex;
          }
        }
      }
      for (std::int32_t limit : {1, 2, 3, 0}) {
        SignatureMatchMemo plainMemo;
        auto plain =
            ScanBuffer(text.c_str(), buffer.data(), size, limit, ScanMethod::kPlain, plainMemo);
        if (shape >= 2 && limit == 0) {
          if (plain.empty()) ++absent;
          if (plain.size() > 3) ++pastEveryLimit;
        }
        for (ScanMethod method : Methods()) {
          if (method == ScanMethod::kPlain) continue;
          SignatureMatchMemo memo;
          EXPECT_EQ(ScanBuffer(text.c_str(), buffer.data(), size, limit, method, memo), plain)
              << "'" << text << "' size " << size << " limit " << limit << " " << Name(method);
          EXPECT_EQ(memo.Size(), plainMemo.Size());
        }
      }
    }
  }
  // The cases must hold both: scans that find nothing, and scans that every
  // limit cuts short.
  EXPECT_GT(absent, 100);
  EXPECT_GT(pastEveryLimit, 100);
}

// Long buffers so that the 32- and 64-position blocks and the change to the
// tail loop are crossed with matches on every side of them.
TEST(ScanEquivalence, MatchesAroundBlockBoundariesOfLongBuffers) {
  std::mt19937_64 rng(7);
  const std::size_t size = 4096 + 77;
  GuardedBuffer buffer(size);
  for (std::size_t i = 0; i < size; ++i) buffer.data()[i] = static_cast<std::uint8_t>(rng());
  const std::uint8_t code[] = {0x4C, 0x8B, 0xC9, 0x88, 0x11};
  // 4168 is the last position the pattern fits at.
  for (std::size_t at : {0, 11, 16, 27, 32, 59, 64, 70, 127, 1000, 4096, 4160, 4168}) {
    std::memcpy(buffer.data() + at, code, sizeof code);
  }
  for (const char* text : {"4C 8B C9 88 11", "4C ? ? ? 11", "? ? C9", "11"}) {
    SignatureMatchMemo plainMemo;
    auto plain = ScanBuffer(text, buffer.data(), size, 0, ScanMethod::kPlain, plainMemo);
    EXPECT_GE(plain.size(), 13u) << text;
    for (ScanMethod method : Methods()) {
      SignatureMatchMemo memo;
      EXPECT_EQ(ScanBuffer(text, buffer.data(), size, 0, method, memo), plain)
          << text << " " << Name(method);
    }
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "address/cpu_features.h"
#include "address/pattern.h"
#include "address/scan.h"
#include "address/scan_batch.h"
#include "address/scan_filter.h"
#include "address/x86_frequencies.h"
#include "test_resolver_support.h"

namespace {
using lw::address::BufferRegion;
using lw::address::ScanFirstMatches;
using lw::address::ScanIn;
using lw::address::ScanMethod;
using lw::address::SecondStage;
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

// The one pass with each of its filters, each with its second stage chosen
// and forced both ways: the bucket filter runs one position at a time where
// the processor has no AVX2, with the same decisions.
class ScanFirstMatchesWith : public ::testing::TestWithParam<std::tuple<ScanMethod, SecondStage>> {
 protected:
  static void Scan(std::span<SignaturePattern* const> records,
                   const lw::address::ScanRegion& region) {
    ScanFirstMatches(records, region, std::get<0>(GetParam()), nullptr, std::get<1>(GetParam()));
  }
};

std::string FilterName(ScanMethod method) {
  switch (method) {
    case ScanMethod::kSse2:
      return "cover";
    case ScanMethod::kSsse3:
      return "buckets16";
    case ScanMethod::kAvx2:
      return "buckets";
    default:
      return "fast";
  }
}

std::string SecondStageName(SecondStage stage) {
  switch (stage) {
    case SecondStage::kPerBlock:
      return "per_block";
    case SecondStage::kBatched:
      return "batched";
    default:
      return "chosen";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Filters, ScanFirstMatchesWith,
    ::testing::Combine(::testing::Values(ScanMethod::kFast, ScanMethod::kSse2, ScanMethod::kSsse3,
                                         ScanMethod::kAvx2),
                       ::testing::Values(SecondStage::kChosen, SecondStage::kPerBlock,
                                         SecondStage::kBatched)),
    [](const auto& info) {
      return FilterName(std::get<0>(info.param)) + "_" + SecondStageName(std::get<1>(info.param));
    });

// Many patterns searched together answer exactly what one limit-1 plain scan
// of each answers: the same first match, the same memo, the same done flags.
TEST_P(ScanFirstMatchesWith, AgreesWithAPlainScanOfEachPattern) {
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
    Scan(pointers, region);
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

TEST_P(ScanFirstMatchesWith, LeavesDoneRecordsAloneAndStopsAtTheRegionsEnd) {
  std::vector<std::uint8_t> buffer = {0x10, 0x48, 0x8B, 0x05, 0x48, 0x8B};
  SignatureMatchMemo memo;
  SignaturePattern tail("48 8B 05 11", 11, memo);  // would need a byte past the end
  SignaturePattern last("48 8B", 5, memo);
  SignaturePattern settled("10 48", 5, memo);
  settled.done = true;
  SignaturePattern* records[] = {&tail, &last, &settled};
  Scan(records, BufferRegion(buffer.data(), buffer.size()));
  EXPECT_TRUE(tail.done);
  EXPECT_TRUE(tail.matches.empty());
  ASSERT_EQ(last.matches.size(), 1u);
  EXPECT_EQ(last.matches[0], reinterpret_cast<std::uintptr_t>(buffer.data() + 1));
  EXPECT_TRUE(settled.matches.empty());
  EXPECT_EQ(memo.Size(), 1u);
}

// Texts and the buffer they are searched in, for the cases below.
struct BatchCase {
  const char* what;
  std::vector<std::uint8_t> buffer;
  std::vector<std::string> texts;
};

std::string Hex(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t length,
                std::size_t wildcard = SIZE_MAX) {
  static const char* kHex = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    if (!text.empty()) text += ' ';
    if (i == wildcard) {
      text += '?';
    } else {
      text += kHex[bytes[at + i] >> 4];
      text += kHex[bytes[at + i] & 15];
    }
  }
  return text;
}

std::vector<BatchCase> EdgeCases() {
  std::vector<BatchCase> cases;
  std::mt19937 rng(99);
  auto randomBytes = [&](std::size_t n, int letters) {
    static const std::uint8_t alphabet[] = {0x48, 0x8B, 0x05, 0xE8, 0xCC, 0x00, 0x89, 0x24};
    std::vector<std::uint8_t> b(n);
    for (auto& x : b) x = alphabet[rng() % letters];
    return b;
  };
  {
    // A wildcard at every position of an 8-byte piece, and none.
    BatchCase c{"a wildcard at every position", randomBytes(700, 4), {}};
    for (std::size_t at : {3u, 250u, 692u})
      for (std::size_t w = 0; w <= 8; ++w) c.texts.push_back(Hex(c.buffer, at, 8, w));
    cases.push_back(std::move(c));
  }
  {
    // Pieces ending at the region's last byte, one byte short of it, and one
    // byte past it (which must not match).
    BatchCase c{"the region's last bytes", randomBytes(333, 8), {}};
    for (std::size_t length : {2u, 3u, 5u, 17u, 40u}) {
      c.texts.push_back(Hex(c.buffer, c.buffer.size() - length, length));
      c.texts.push_back(Hex(c.buffer, c.buffer.size() - length - 1, length));
      c.texts.push_back(Hex(c.buffer, c.buffer.size() - length + 1, length - 1) + " 48");
    }
    cases.push_back(std::move(c));
  }
  {
    // Runs of one byte and of repeating pairs: matches that overlap and
    // that follow each other directly, with anchors at every offset.
    std::vector<std::uint8_t> b(300, 0x90);
    for (std::size_t i = 100; i < 140; ++i) b[i] = 0x48;
    for (std::size_t i = 160; i < 200; i += 2) {
      b[i] = 0x8B;
      b[i + 1] = 0x05;
    }
    BatchCase c{"overlapping and adjacent matches",
                b,
                {"48 48", "48 48 48 48 48", "? 48 48 ?", "90 48", "48 90", "8B 05 8B 05",
                 "05 8B 05", "? 8B 05 8B", "90 8B 05", "05 90", "48 48 ? ? ? ? ? 48 48"}};
    cases.push_back(std::move(c));
  }
  {
    // Shorter than the two-byte window, all wildcards, or one literal:
    // left to their own scans. Two literals are the whole window.
    BatchCase c{"patterns the window does not fit", randomBytes(200, 3), {}};
    c.texts = {"",
               "?",
               "? ? ?",
               Hex(c.buffer, 50, 1),
               "? " + Hex(c.buffer, 60, 1) + " ?",
               Hex(c.buffer, 70, 2),
               Hex(c.buffer, 199, 1),
               Hex(c.buffer, 198, 2)};
    cases.push_back(std::move(c));
  }
  {
    // Far more positions pass the filter than one batch of candidates
    // holds; the match sits after thousands of near misses.
    std::vector<std::uint8_t> b(20000, 0x48);
    b[19990] = 0x8B;
    BatchCase c{"more candidates than a batch holds", b, {"48 48 8B", "48 8B 48", "48 48 48 11"}};
    cases.push_back(std::move(c));
  }
  return cases;
}

// Every case with every filter, against a limit-1 plain scan of each text.
// Texts the one pass leaves undone get their own scan, as the resolver gives
// them; then the two memos must hold the same.
TEST_P(ScanFirstMatchesWith, EdgeCasesGiveThePlainWalksFirstMatches) {
  for (const BatchCase& c : EdgeCases()) {
    SCOPED_TRACE(c.what);
    lw_test::GuardedBuffer buffer(c.buffer.size());
    std::copy(c.buffer.begin(), c.buffer.end(), buffer.data());
    const auto region = BufferRegion(buffer.data(), c.buffer.size());
    SignatureMatchMemo batchMemo, plainMemo;
    std::vector<std::unique_ptr<SignaturePattern>> batch;
    std::vector<SignaturePattern*> pointers;
    for (const std::string& text : c.texts) {
      batch.push_back(std::make_unique<SignaturePattern>(text.c_str(), text.size(), batchMemo));
      pointers.push_back(batch.back().get());
    }
    Scan(pointers, region);
    int matched = 0;
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
      SCOPED_TRACE("'" + c.texts[i] + "'");
      // A text met before is left to the memo, as in the resolver.
      const bool repeated =
          std::find(c.texts.begin(), c.texts.begin() + i, c.texts[i]) != c.texts.begin() + i;
      EXPECT_EQ(batch[i]->done, batch[i]->mask.find("xx") != std::string::npos && !repeated);
      SignaturePattern b(c.texts[i].c_str(), c.texts[i].size(), batchMemo);
      if (batch[i]->done) {
        EXPECT_EQ(b.matches, batch[i]->matches);
      }
      if (!b.done) ScanIn(b, region, 1, ScanMethod::kPlain);
      SignaturePattern p(c.texts[i].c_str(), c.texts[i].size(), plainMemo);
      ScanIn(p, region, 1, ScanMethod::kPlain);
      EXPECT_EQ(b.matches, p.matches);
      matched += !p.matches.empty();
    }
    EXPECT_GT(matched, 0);
    EXPECT_EQ(Contents(batchMemo), Contents(plainMemo));
  }
}

// The vector filters pass exactly the positions the filter's own one-byte-
// at-a-time decision passes, in both stages, and every anchor passes both.
TEST(PairFilter, VectorPassesAreTheScalarDecisionAndKeepEveryAnchor) {
  using lw::address::detail::AnchorChoice;
  using lw::address::detail::FilterKind;
  using lw::address::detail::PairFilter;
  std::mt19937 rng(5);
  // The second stage per block, batched with two fixed writes (no samples:
  // nothing seen passes) and with four (the test's own bytes as the sample,
  // most of which pass).
  struct Form {
    SecondStage stage;
    bool sampled;
    int fixed;
  };
  for (FilterKind kind :
       {FilterKind::kBuckets64, FilterKind::kBuckets, FilterKind::kBuckets16, FilterKind::kCover}) {
    for (const Form form :
         {Form{SecondStage::kPerBlock, false, 0}, Form{SecondStage::kBatched, false, 2},
          Form{SecondStage::kBatched, true, 4}}) {
      const SecondStage stage = form.stage;
      for (int round = 0; round < 30; ++round) {
        std::vector<AnchorChoice> choices(1 + rng() % 40);
        for (AnchorChoice& choice : choices) {
          for (std::size_t k = 0, n = 1 + rng() % 4; k < n; ++k) {
            choice.offsets.push_back(static_cast<std::uint32_t>(k));
            choice.keys.push_back(static_cast<std::uint16_t>(rng()));
          }
        }
        PairFilter filter(kind, choices, lw::address::detail::CodeShares{});
        // The AVX-512 filter runs wherever the processor has it, and only there.
        EXPECT_EQ(filter.kind() == FilterKind::kBuckets64,
                  kind == FilterKind::kBuckets64 && lw::address::CpuHasAvx512Vbmi());
        std::vector<std::uint16_t> anchors;
        for (std::size_t i = 0; i < choices.size(); ++i) {
          const std::uint16_t key = choices[i].keys[filter.chosen()[i]];
          anchors.push_back(key);
          EXPECT_TRUE(filter.PassesFirstStage(key & 0xFF, key >> 8));
          EXPECT_TRUE(filter.Passes(key & 0xFF, key >> 8));
        }
        // Bytes that are mostly the anchors' own, whole or halves, so that
        // every answer of both stages occurs.
        std::vector<std::uint8_t> bytes(3000);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
          const std::uint16_t key = anchors[rng() % anchors.size()];
          const unsigned roll = rng() % 4;
          if (roll == 0 && i + 1 < bytes.size()) {
            bytes[i] = static_cast<std::uint8_t>(key);
            bytes[++i] = static_cast<std::uint8_t>(key >> 8);
          } else {
            bytes[i] = roll == 1 ? static_cast<std::uint8_t>(rng())
                                 : static_cast<std::uint8_t>(key >> (8 * (rng() % 2)));
          }
        }
        if (form.sampled)
          filter.ChooseSecondStage(stage, {{bytes.data(), bytes.size()}});
        else
          filter.ChooseSecondStage(stage, {});
        EXPECT_EQ(filter.batched(), stage == SecondStage::kBatched);
        EXPECT_EQ(filter.fixedWrites(), form.fixed);
        std::vector<std::size_t> found(bytes.size());
        std::size_t count = 0, passed = 0;
        // Starts at many offsets within and past a 64-byte line.
        const std::size_t from = static_cast<std::size_t>(round) * 7 % 150;
        const std::size_t to = bytes.size() - 1;
        const std::size_t stop =
            filter.Find(bytes.data(), from, to, found.data(), found.size(), &count, &passed);
        EXPECT_LE(stop, to);
        EXPECT_LT(to - stop, 32u);
        found.resize(count);
        std::vector<std::size_t> expected;
        std::size_t firstStage = 0;
        for (std::size_t q = from; q < stop; ++q) {
          firstStage += filter.PassesFirstStage(bytes[q], bytes[q + 1]);
          if (filter.Passes(bytes[q], bytes[q + 1])) expected.push_back(q);
        }
        EXPECT_EQ(found, expected) << "kind " << static_cast<int>(kind) << " round " << round << " "
                                   << SecondStageName(stage) << " fixed " << form.fixed;
        EXPECT_EQ(passed, firstStage);
        EXPECT_GT(expected.size(), 0u);
        // The bitmap is exact: only the anchors' own pairs are written.
        for (std::size_t q : found) {
          const auto key = static_cast<std::uint16_t>(bytes[q] | bytes[q + 1] << 8);
          EXPECT_NE(std::find(anchors.begin(), anchors.end(), key), anchors.end());
        }
      }
    }
  }
}

}  // namespace

namespace {

// Code whose statistics are the table's turned around: its bytes are the 32
// the table holds rarest, in every order, and the pairs the table holds
// commonest occur only where the signatures are planted (and in near copies
// before them). Anchors chosen by the table would sit on pairs that fill the
// image; chosen by what the samples show, they sit on the planted ones.
TEST(ScanFirstMatchesSampling, AnchorsOnWhatTheImageHoldsRareWhereTheTableIsWrong) {
  using lw::address::detail::CodeShares;
  using lw::address::detail::X86ByteShare;
  using lw::address::detail::X86PairShare;
  std::vector<int> byBytes(256);
  for (int v = 0; v < 256; ++v) byBytes[v] = v;
  std::stable_sort(byBytes.begin(), byBytes.end(), [](int a, int b) {
    return X86ByteShare(static_cast<std::uint8_t>(a)) < X86ByteShare(static_cast<std::uint8_t>(b));
  });
  const std::vector<int> alphabet(byBytes.begin(), byBytes.begin() + 32);
  auto inAlphabet = [&](int v) {
    return std::find(alphabet.begin(), alphabet.end(), v) != alphabet.end();
  };
  // Six pairs the table holds common, of bytes the image never has
  // otherwise, no byte in two of them.
  std::vector<std::pair<int, int>> common;
  std::vector<bool> used(256, false);
  std::vector<std::uint16_t> byPairs;
  for (int key = 0; key < 65536; ++key) byPairs.push_back(static_cast<std::uint16_t>(key));
  std::stable_sort(byPairs.begin(), byPairs.end(), [](std::uint16_t a, std::uint16_t b) {
    return X86PairShare(a & 0xFF, a >> 8) > X86PairShare(b & 0xFF, b >> 8);
  });
  for (std::uint16_t key : byPairs) {
    const int f = key & 0xFF, s = key >> 8;
    if (common.size() == 6) break;
    if (f == s || inAlphabet(f) || inAlphabet(s) || used[f] || used[s]) continue;
    if (X86PairShare(f, s) > 0.03) continue;  // a prior that strong would still win
    used[f] = used[s] = true;
    common.emplace_back(f, s);
  }
  ASSERT_EQ(common.size(), 6u);

  constexpr std::size_t kSize = 1 << 20;
  lw_test::GuardedBuffer buffer(kSize);
  std::uint8_t* image = buffer.data();
  std::mt19937 rng(2024);
  for (std::size_t i = 0; i < kSize; ++i)
    image[i] = static_cast<std::uint8_t>(alphabet[rng() % 32]);
  // The table says the reverse of the image: each common pair outweighs
  // every pair of the alphabet there; the image's own counts say otherwise.
  CodeShares sampled;
  sampled.AddSample(image, kSize);
  for (const auto& [f, s] : common) {
    for (int a : alphabet) {
      ASSERT_GT(X86PairShare(f, s), 20 * X86PairShare(a, alphabet[0]));
      EXPECT_LT(sampled.Pair(f, s), sampled.Pair(a, alphabet[0]));
    }
  }

  // Each signature: 16 bytes of the alphabet with a common pair inside and
  // two wildcards away from it, planted once; three near copies (one literal
  // changed) lie before it.
  std::vector<std::string> texts;
  constexpr int kCopies = 3;
  for (std::size_t k = 0; k < common.size(); ++k) {
    std::vector<std::uint8_t> bytes(16);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(alphabet[rng() % 32]);
    bytes[6] = static_cast<std::uint8_t>(common[k].first);
    bytes[7] = static_cast<std::uint8_t>(common[k].second);
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (!text.empty()) text += ' ';
      text += (i == 2 || i == 12) ? "?" : Hex(bytes, i, 1);
    }
    texts.push_back(text);
    const std::size_t at = 100000 + k * 150000;
    for (int c = 0; c < kCopies; ++c) {
      std::vector<std::uint8_t> copy = bytes;
      copy[9 + c] =
          static_cast<std::uint8_t>(copy[9 + c] == alphabet[0] ? alphabet[1] : alphabet[0]);
      std::copy(copy.begin(), copy.end(), image + at - 5000 * (c + 1));
    }
    std::copy(bytes.begin(), bytes.end(), image + at);
  }

  const auto region = BufferRegion(image, kSize);
  for (auto [method, stage] : {std::pair{ScanMethod::kFast, SecondStage::kChosen},
                               std::pair{ScanMethod::kFast, SecondStage::kPerBlock},
                               std::pair{ScanMethod::kFast, SecondStage::kBatched},
                               std::pair{ScanMethod::kAvx2, SecondStage::kBatched},
                               std::pair{ScanMethod::kSsse3, SecondStage::kBatched},
                               std::pair{ScanMethod::kSsse3, SecondStage::kChosen},
                               std::pair{ScanMethod::kSse2, SecondStage::kChosen},
                               std::pair{ScanMethod::kSse2, SecondStage::kBatched}}) {
    SCOPED_TRACE(FilterName(method) + " " + SecondStageName(stage));
    SignatureMatchMemo batchMemo, plainMemo;
    std::vector<std::unique_ptr<SignaturePattern>> batch;
    std::vector<SignaturePattern*> pointers;
    for (const std::string& text : texts) {
      batch.push_back(std::make_unique<SignaturePattern>(text.c_str(), text.size(), batchMemo));
      pointers.push_back(batch.back().get());
    }
    lw::address::OnePassStats stats;
    ScanFirstMatches(pointers, region, method, &stats, stage);
    if (stage != SecondStage::kChosen) {
      EXPECT_EQ(stats.batched, stage == SecondStage::kBatched);
    }
    for (std::size_t k = 0; k < texts.size(); ++k) {
      SignaturePattern plain(texts[k].c_str(), texts[k].size(), plainMemo);
      ScanIn(plain, region, 1, ScanMethod::kPlain);
      ASSERT_EQ(plain.matches.size(), 1u);
      EXPECT_EQ(plain.matches[0], region.begin + 100000 + k * 150000);
      EXPECT_TRUE(batch[k]->done);
      EXPECT_EQ(batch[k]->matches, plain.matches);
    }
    EXPECT_EQ(Contents(batchMemo), Contents(plainMemo));
    // Only the plants and their copies hold an anchor. On the table's word
    // the pass would have looked at about one position in a thousand.
    EXPECT_LE(stats.anchored, texts.size() * (1 + kCopies));
    EXPECT_GE(stats.anchored, texts.size());
  }
}

}  // namespace

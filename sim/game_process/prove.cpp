/*
 * Checks that a scan from the image base meets each planted pattern first at its planted copy and
 * meets left-out patterns nowhere, and repairs the filler where it does not. Run scans the region
 * once, lets Break spoil each match that comes too early, then rescans only around the changed
 * bytes, until a round changes nothing. The repairs go straight into the image's memory, while the
 * plan's record of planted bytes is only read.
 */
#include "game_process/prove.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "game/signatures.h"
#include "image/first_match.h"
#include "image/pattern_bytes.h"

namespace sim {
namespace {

// Gives the offset from the image base, so the text does not depend on where the image was loaded.
// The prefix and 16 hex digits fit the buffer easily.
std::string Where(const GameImage& image, std::uintptr_t at) {
  char text[48];
  std::snprintf(text, sizeof text, "base+0x%llX", static_cast<unsigned long long>(at - image.base));
  return text;
}

// A row may lack a name but must have a pattern; the constructor keeps only rows that do.
std::string Describe(const SignatureRow& row) {
  return row.name ? std::string(row.name) + " (\"" + row.pattern + "\")"
                  : std::string("\"") + row.pattern + "\"";
}

// rows_, patterns_ and expected_ run in parallel under an index k, which differs from the
// signature row number as soon as a row without a pattern was skipped.
class Proof {
 public:
  Proof(const GameImage& image, PlantedImage& planted, std::uint64_t seed)
      : image_(image), planted_(planted), state_(seed ^ 0xF157AC4Eull) {
    for (std::size_t i = 0; i < kSignatureRowCount; ++i) {
      if (!SignatureRowAt(i).pattern) continue;
      rows_.push_back(i);
      patterns_.push_back(ParsePattern(SignatureRowAt(i).pattern));
      // Zero stands for a pattern that was left out, which makes any match of it an early one.
      expected_.push_back(planted.layout.rows[i].copy);
    }
    // A loop of its own, because all_ points into patterns_ and a later push_back there could move
    // the elements.
    for (const PatternBytes& pattern : patterns_) {
      all_.push_back(&pattern);
      longest_ = std::max(longest_, pattern.size());
    }
    readEnd_ = image.base + SizeOfImage(image.base);
  }

  ProofOutcome Run(std::string* why) {
    // One walk over the whole region; afterwards only the surroundings of the
    // bytes changed to break chance matches can hold new ones.
    std::vector<std::uintptr_t> first = FirstMatches(all_, image_.base, image_.scanEnd, readEnd_);
    for (int round = 0; round < 16; ++round) {
      std::vector<std::uintptr_t> changed;
      for (std::size_t k = 0; k < rows_.size(); ++k) {
        if (expected_[k] != 0 && first[k] == 0) {
          *why = Describe(SignatureRowAt(rows_[k])) + " does not match its own planted copy at " +
                 Where(image_, expected_[k]);
          return ProofOutcome::kImpossible;
        }
        // Ends once the first match is the planted copy, or no match at all for a left-out
        // pattern. Each search starts one byte further on, so it always advances.
        while (Early(k, first[k])) {
          ProofOutcome outcome = Break(k, first[k], &changed, why);
          // From Break, kProven means only that this one match is gone; the proof itself is
          // complete when a round changes nothing.
          if (outcome != ProofOutcome::kProven) return outcome;
          // The next chance match of this pattern, up to its planted copy.
          std::uintptr_t last = expected_[k] ? expected_[k] : image_.scanEnd;
          first[k] = FirstMatches({&patterns_[k]}, first[k] + 1, last, readEnd_)[0];
        }
      }
      if (changed.empty()) return ProofOutcome::kProven;
      // A changed byte could complete some other pattern around it.
      std::sort(changed.begin(), changed.end());
      for (std::uintptr_t at : changed) {
        // A match that covers the changed byte starts at most longest_ - 1 bytes before it: with a
        // longest pattern of 20 bytes, the search starts at at - 19. The condition keeps it from
        // starting below the image base.
        std::uintptr_t from = at >= image_.base + longest_ ? at - longest_ + 1 : image_.base;
        std::vector<std::uintptr_t> local =
            FirstMatches(all_, from, std::min(at, image_.scanEnd), readEnd_);
        for (std::size_t k = 0; k < rows_.size(); ++k)
          if (local[k] != 0 && Early(k, local[k]) && (!Early(k, first[k]) || local[k] < first[k]))
            first[k] = local[k];
      }
    }
    *why = "chance matches keep appearing in the filler";
    return ProofOutcome::kReplan;
  }

 private:
  // A match that the plugin would find instead of the planted copy.
  bool Early(std::size_t k, std::uintptr_t match) const {
    // With a planted copy at 0x5000, a match at 0x4000 is early and one at 0x5000 is not.
    return match != 0 && (expected_[k] == 0 || match < expected_[k]);
  }

  // Changes one literal byte of the chance match that no plant wrote.
  ProofOutcome Break(std::size_t k, std::uintptr_t match, std::vector<std::uintptr_t>* changed,
                     std::string* why) {
    const PatternBytes& pattern = patterns_[k];
    const SignatureRow& row = SignatureRowAt(rows_[k]);
    // A match that lies only partly in the written code is refused too, which also keeps the index
    // into owned below within range.
    if (match < image_.AreaBegin() || match + pattern.size() > image_.CodeEnd()) {
      *why = Describe(row) + " also occurs at " + Where(image_, match) +
             ", outside the code the simulator writes" +
             (expected_[k] ? ", before its planted copy at " + Where(image_, expected_[k])
                           : std::string(", although this game leaves it out"));
      return ProofOutcome::kImpossible;
    }
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      // Changing a wildcard byte would leave the match standing, and changing an owned byte could
      // damage a plant.
      if (!pattern.literal[i] || planted_.owned[match + i - image_.AreaBegin()]) continue;
      static const std::uint8_t kReplacements[] = {0x90, 0xCC, 0x00, 0x48, 0x8B, 0xC3, 0x24, 0x0F};
      auto* byte = reinterpret_cast<std::uint8_t*>(match + i);
      do {
        // The upper bits are taken because the low bits of such a generator repeat after a few
        // steps. The eight replacements differ, so at most one equals the pattern's byte and the
        // loop finds another. The same seed gives the same choices.
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        *byte = kReplacements[(state_ >> 33) % sizeof kReplacements];
      } while (*byte == pattern.bytes[i]);
      changed->push_back(match + i);
      return ProofOutcome::kProven;
    }
    *why = Describe(row) + " also occurs in planted bytes at " + Where(image_, match);
    return ProofOutcome::kReplan;
  }

  const GameImage& image_;
  PlantedImage& planted_;
  std::uint64_t state_;
  std::vector<std::size_t> rows_;
  std::vector<PatternBytes> patterns_;
  std::vector<const PatternBytes*> all_;
  std::vector<std::uintptr_t> expected_;
  std::size_t longest_ = 0;
  std::uintptr_t readEnd_ = 0;
};

}  // namespace

ProofOutcome ProveFirstMatches(const GameImage& image, PlantedImage& planted, std::uint64_t seed,
                               std::string* why) {
  return Proof(image, planted, seed).Run(why);
}

}  // namespace sim

#include "bench_image.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <set>

#include "address/entry_table.h"
#include "image/pattern_bytes.h"
#include "image/x86_filler.h"
#include "patch/hook_sites.h"

namespace bench {
namespace {

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "bench image: %s\n", why.c_str());
  std::abort();
}

struct Item {
  std::string pattern;
  std::int32_t offset, displacement, length;
  lw::address::EntryKind kind;
  int row;   // entry-table index, or -1
  int hook;  // hook index 0..4, or -1
};

// A signature cut out of code at `at`: 16 to 24 bytes, the displacement of
// a call or jump and of a RIP-relative operand left as wildcards, as a
// signature's author writes them.
std::string CutSignature(const std::uint8_t* code, std::size_t length) {
  std::vector<bool> literal(length, true);
  for (std::size_t i = 0; i < length; ++i) {
    const bool branch = code[i] == 0xE8 || code[i] == 0xE9;
    const bool ripRelative = i > 0 &&
                             (code[i - 1] == 0x8B || code[i - 1] == 0x8D || code[i - 1] == 0x89) &&
                             (code[i] & 0xC7) == 0x05;
    if (branch || ripRelative) {
      for (std::size_t k = i + 1; k <= i + 4 && k < length; ++k) literal[k] = false;
      i += 4;
    }
  }
  static const char* kHex = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    if (!text.empty()) text += ' ';
    if (!literal[i]) {
      text += '?';
    } else {
      text += kHex[code[i] >> 4];
      text += kHex[code[i] & 15];
    }
  }
  return text;
}

// Fit to plant: two adjacent literal bytes to anchor on, and no run of one
// byte (padding, zeros) that would also match inside other plants.
bool Plantable(const std::string& text) {
  sim::PatternBytes p = sim::ParsePattern(text);
  bool pair = false;
  for (std::size_t i = 0; i + 1 < p.size(); ++i) {
    if (p.literal[i] && p.literal[i + 1]) pair = true;
    if (i + 2 < p.size() && p.literal[i] && p.literal[i + 1] && p.literal[i + 2] &&
        p.bytes[i] == p.bytes[i + 1] && p.bytes[i] == p.bytes[i + 2])
      return false;
  }
  return pair;
}

// Whether `inner` could match somewhere inside a copy of `outer`: every
// literal of inner equal to outer's literal there (outer's wildcards hold
// whatever the code held, so they might).
bool CouldMatchInside(const sim::PatternBytes& inner, const sim::PatternBytes& outer) {
  if (inner.size() > outer.size()) return false;
  for (std::size_t d = 0; d + inner.size() <= outer.size(); ++d) {
    bool fits = true;
    for (std::size_t i = 0; i < inner.size() && fits; ++i)
      fits = !inner.literal[i] || !outer.literal[d + i] || inner.bytes[i] == outer.bytes[d + i];
    if (fits) return true;
  }
  return false;
}

}  // namespace

const std::vector<std::uint8_t>& CodeFile() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> b;
    const char* path = std::getenv("LW_BENCH_CODE");
    if (!path || !*path) {
      std::fprintf(stderr,
                   "bench: set LW_BENCH_CODE to a file of x86-64 code for the real-code runs\n");
      return b;
    }
    std::ifstream in(path, std::ios::binary);
    b.assign(std::istreambuf_iterator<char>(in), {});
    if (b.size() < (1u << 20)) {
      std::fprintf(stderr, "bench: %s holds less than 1 MiB of code; not used\n", path);
      b.clear();
    }
    return b;
  }();
  return bytes;
}

PlantedImage::PlantedImage(std::uint64_t seed, CodeSource source, std::size_t codeSize,
                           std::size_t patterns) {
  mappingSize_ = codeSize + kDataSize;
  void* m = mmap(nullptr, mappingSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) Die("mmap failed");
  memory_ = static_cast<std::uint8_t*>(m);
  region_ = lw::address::BufferRegion(memory_, codeSize);
  std::vector<sim::Plant> plants;
  for (int attempt = 0;; ++attempt) {
    const std::uint64_t cut = seed + 977 * static_cast<std::uint64_t>(attempt);
    if (source == CodeSource::kFile) {
      const std::vector<std::uint8_t>& file = CodeFile();
      if (file.empty()) Die("no code file (LW_BENCH_CODE)");
      // Repeated from a different start each time, so that no copy lines up
      // with the one before it at the same offsets.
      std::size_t at = 0;
      std::size_t from = 0;
      while (at < codeSize) {
        std::size_t n = std::min(file.size() - from, codeSize - at);
        std::memcpy(memory_ + at, file.data() + from, n);
        at += n;
        from = (from + 4096 * 7 + 13) % (file.size() / 2);
      }
    } else {
      sim::FillX86Code(memory_, codeSize, seed);
    }

    std::mt19937_64 rng(cut);
    auto below = [&](std::uint64_t n) { return static_cast<std::size_t>(rng() % n); };
    auto codeTarget = [&] { return 0x1000 + below((codeSize - 0x2000) / 16) * 16; };
    std::size_t nextData = codeSize + 0x10000;
    auto dataTarget = [&] {
      std::size_t at = nextData;
      nextData += 8 + below(64) * 8;
      return at;
    };

    std::vector<Item> items;
    const auto table = lw::address::EntryTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
      const auto& row = table[i];
      if (!row.pattern) continue;
      items.push_back({row.pattern, row.offset, row.displacementOffset, row.instructionLength,
                       row.kind, static_cast<int>(i), -1});
    }
    for (int h = 0; h < 5; ++h) {
      const auto& site = lw::patch::kHookSites[h];
      if (h == 1) continue;  // the second call rides on the first, as in the game
      items.push_back({site.pattern, site.offset, site.displacementOffset, site.instructionLength,
                       lw::address::EntryKind::kFunction, -1, h});
    }
    const bool wholeTable = patterns >= kTablePatterns;
    if (!wholeTable) {
      items.resize(std::min(items.size(), patterns));
    } else {
      std::set<std::string> seen;
      std::vector<sim::PatternBytes> cuts;
      for (const Item& item : items) {
        seen.insert(item.pattern);
        cuts.push_back(sim::ParsePattern(item.pattern));
      }
      while (items.size() + 1 < patterns) {
        std::size_t length = 16 + below(9);
        std::string text = CutSignature(memory_ + below(codeSize - 64), length);
        if (text[0] == '?' || !Plantable(text) || seen.count(text)) continue;
        // Real code repeats its idioms: a piece that could match inside
        // another's copy could never be made its first match.
        const sim::PatternBytes bytes = sim::ParsePattern(text);
        bool clash = false;
        for (const sim::PatternBytes& other : cuts)
          clash = clash || CouldMatchInside(bytes, other) || CouldMatchInside(other, bytes);
        if (clash) continue;
        seen.insert(text);
        cuts.push_back(bytes);
        items.push_back({text, 0, 0, 0, lw::address::EntryKind::kFunction, -1, -1});
      }
    }

    // Spread over the whole code, in shuffled order, so that table order says
    // nothing about how far a scan must go.
    std::vector<std::size_t> places(items.size());
    const std::size_t spacing = codeSize / items.size();
    for (std::size_t i = 0; i < places.size(); ++i) places[i] = i * spacing + below(spacing - 512);
    for (std::size_t i = places.size(); i > 1; --i) std::swap(places[i - 1], places[below(i)]);

    expectedSlots_.assign(table.size(), 0);
    expectedHooks_.assign(5, 0);
    plants.clear();
    const std::size_t virtualTable = codeSize + 0x1000;
    for (std::size_t k = 0; k < items.size(); ++k) {
      const Item& item = items[k];
      sim::Plant plant;
      plant.pattern = item.pattern;
      plant.at = places[k];
      std::size_t result = plant.at + static_cast<std::size_t>(item.offset);
      if (item.displacement != 0) {
        std::size_t target;
        if (item.kind == lw::address::EntryKind::kCallTarget)
          target = codeTarget();
        else if (item.kind == lw::address::EntryKind::kVirtualTable)
          target = virtualTable;
        else
          target = dataTarget();
        std::size_t field = plant.at + item.offset + item.displacement;
        auto rel = static_cast<std::uint32_t>(target - (plant.at + item.offset + item.length));
        if (item.offset >= static_cast<std::int32_t>(sim::ParsePattern(item.pattern).size()))
          plant.fill.push_back({static_cast<std::size_t>(item.offset), 0xE8});  // the call itself
        for (int b = 0; b < 4; ++b)
          plant.fill.push_back({field - plant.at + b, static_cast<std::uint8_t>(rel >> (8 * b))});
        result = target;
      }
      if (item.row >= 0) {
        // The table row has no slot; the methods read through it prove it.
        if (table[item.row].slot) expectedSlots_[item.row] = base() + result;
      } else if (item.hook >= 0) {
        expectedHooks_[item.hook] = base() + result;
        if (item.hook == 0) {
          const auto& second = lw::patch::kHookSites[1];
          plants.push_back({second.pattern, plant.at + 7, {}});
          expectedHooks_[1] = base() + plant.at + 7;
        }
      }
      plants.push_back(std::move(plant));
    }

    // The stream class's table: the five method rows read entries 1, 2, 4, 5, 6.
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (table[i].kind != lw::address::EntryKind::kVirtualMethod) continue;
      std::uint64_t method = base() + codeTarget();
      std::memcpy(memory_ + virtualTable + 8 * table[i].tableIndex, &method, 8);
      expectedSlots_[i] = method;
    }

    std::string error;
    if (sim::PlantSignatures(memory_, codeSize, plants, seed, &error)) break;
    // Signatures cut out of code can meet again inside each other's copies
    // (real code repeats its epilogues); cut others. The table's own must plant.
    if (!wholeTable || patterns <= kTablePatterns || attempt == 12) Die(error);
    std::fprintf(stderr, "bench image: %s; cutting other signatures\n", error.c_str());
  }

  for (const sim::Plant& plant : plants) {
    patterns_.push_back(plant.pattern);
    planted_.push_back(base() + plant.at);
  }
}

PlantedImage::~PlantedImage() { munmap(memory_, mappingSize_); }

}  // namespace bench

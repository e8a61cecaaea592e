// The entry-point table: its rows as data, and its resolution over an image
// holding every pattern, cold and warm.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "address/cache_key.h"
#include "address/entry_points.h"
#include "address/entry_table.h"
#include "address/resolve_context.h"
#include "game/host.h"
#include "platform/platform.h"
#include "test_resolver_support.h"

namespace {

using lw::address::EntryKind;
using lw::address::EntryRow;
using lw::address::EntryTable;

TEST(EntryTable, RowsNamesAndSlots) {
  const auto table = EntryTable();
  ASSERT_EQ(table.size(), 103u);
  std::set<std::string> names;
  std::set<const lw::game::SlotBase*> slots;
  int withPattern = 0;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const EntryRow& row = table[i];
    withPattern += row.pattern != nullptr;
    if (row.kind == EntryKind::kVirtualTable) {
      EXPECT_EQ(i, 18u) << "row 19";
      EXPECT_EQ(row.name, nullptr);
      EXPECT_EQ(row.slot, nullptr);
      continue;
    }
    ASSERT_NE(row.name, nullptr) << "row " << i + 1;
    ASSERT_NE(row.slot, nullptr) << row.name;
    EXPECT_STREQ(row.slot->Name(), row.name) << "the slot is resolved under the row's name";
    EXPECT_TRUE(names.insert(row.name).second) << row.name << " twice";
    EXPECT_TRUE(slots.insert(row.slot).second) << row.name << " shares a slot";
  }
  EXPECT_EQ(withPattern, 98);
  // Cache keys: the spellings are part of the file format.
  EXPECT_TRUE(names.count("GeHealthtKW"));
  EXPECT_TRUE(names.count("ReleaseSimpleColllector"));
  EXPECT_STREQ(table[0].name, "BSFixedString::ctor");
  EXPECT_STREQ(table[102].name, "fNewBatteryCapacity");
  EXPECT_EQ(&lw::ep::TESForm::GetWeight, table[46].slot);
  EXPECT_EQ(&lw::ep::g_player, table[89].slot);
}

TEST(EntryTable, KindsAgreeWithTheirNumbersAndPatterns) {
  const int methodIndexes[] = {1, 2, 4, 5, 6};
  int method = 0;
  for (const EntryRow& row : EntryTable()) {
    const char* name = row.name ? row.name : "(virtual table)";
    if (row.kind == EntryKind::kVirtualMethod) {
      EXPECT_EQ(row.pattern, nullptr) << name;
      EXPECT_EQ(row.tableIndex, methodIndexes[method++]) << name;
      continue;
    }
    ASSERT_NE(row.pattern, nullptr) << name;
    // Upper-case digit pairs and single '?', separated by single spaces.
    std::istringstream tokens(row.pattern);
    std::string token;
    std::size_t count = 0, characters = 0;
    while (tokens >> token) {
      ++count;
      characters += token.size();
      EXPECT_TRUE(token == "?" ||
                  (token.size() == 2 && std::isxdigit(token[0]) && std::isxdigit(token[1]) &&
                   !std::islower(token[0]) && !std::islower(token[1])))
          << name << ": '" << token << "'";
    }
    EXPECT_EQ(std::strlen(row.pattern), characters + count - 1) << name << ": single spaces";
    const int numbers[] = {row.offset, row.displacementOffset, row.instructionLength};
    switch (row.kind) {
      case EntryKind::kFunction:
        EXPECT_EQ(numbers[1], 0) << name;
        break;
      case EntryKind::kCallTarget:
        EXPECT_EQ(numbers[1], 1) << name;
        EXPECT_EQ(numbers[2], 5) << name;
        break;
      case EntryKind::kGlobalPointer:
      case EntryKind::kGlobalObject:
      case EntryKind::kVirtualTable:
        EXPECT_EQ(numbers[1], 3) << name;
        EXPECT_EQ(numbers[2], 7) << name;
        break;
      case EntryKind::kFloat:
        EXPECT_EQ(numbers[1], 4) << name;
        EXPECT_EQ(numbers[2], 8) << name;
        break;
      default:
        ADD_FAILURE() << name;
    }
  }
  EXPECT_EQ(method, 5);
}

// Every pattern of the table planted in an image, wildcards filled, with the
// address each row must resolve to.
class PlantedTable {
 public:
  static constexpr std::size_t kFirstPlant = 0x1000;
  static constexpr std::size_t kPlantSpacing = 0x100;
  static constexpr std::size_t kVirtualTable = 0xD0000;  // past the code
  static constexpr std::size_t kData = 0xD1000;

  explicit PlantedTable(lw_test::TestImage& image) : image_(image) {
    const auto table = EntryTable();
    expected_.assign(table.size(), 0);
    std::size_t at = kFirstPlant;
    std::size_t data = kData;
    for (std::size_t i = 0; i < table.size(); ++i) {
      const EntryRow& row = table[i];
      if (row.kind == EntryKind::kVirtualMethod) {
        std::uint64_t target = image.base() + 0x80000 + 0x10 * i;
        image.Put64(kVirtualTable + 8 * row.tableIndex, target);
        expected_[i] = target;
        continue;
      }
      std::string bytes, mask;
      lw::address::ParsePattern(row.pattern, std::strlen(row.pattern), &bytes, &mask);
      for (std::size_t k = 0; k < bytes.size(); ++k)
        *image.at(at + k) = mask[k] == 'x' ? static_cast<std::uint8_t>(bytes[k]) : 0x90;
      std::size_t result = at + row.offset;
      if (row.displacementOffset != 0) {
        std::size_t target;
        if (row.kind == EntryKind::kCallTarget) {
          target = 0x90000 + 0x10 * i;
          if (static_cast<std::size_t>(row.offset) >= bytes.size())
            *image.at(at + row.offset) = 0xE8;
        } else {
          target = row.kind == EntryKind::kVirtualTable ? kVirtualTable : (data += 8);
        }
        image.Put32(at + row.offset + row.displacementOffset,
                    static_cast<std::uint32_t>(target - (at + row.offset + row.instructionLength)));
        result = target;
      }
      plantedAt_.push_back(at);
      // The bytes a warm start reads again: the pattern, and a displacement
      // that lies past it.
      std::size_t read = bytes.size();
      if (row.displacementOffset != 0)
        read = std::max<std::size_t>(read, row.offset + row.displacementOffset + 4);
      sites_.push_back({at, read});
      if (row.slot) expected_[i] = image.base() + result;
      at += kPlantSpacing;
    }
  }

  const std::vector<std::uintptr_t>& expected() const { return expected_; }
  std::size_t PlantOf(std::size_t row) const {
    std::size_t k = 0;
    for (std::size_t i = 0; i < row; ++i) k += EntryTable()[i].pattern != nullptr;
    return plantedAt_[k];
  }
  void WipeCode() { std::memset(image_.at(kFirstPlant), 0xCC, kVirtualTable - kFirstPlant); }
  // Everything gone but the planted copies themselves, which a warm start
  // derives every address from again.
  void WipeCodeButSites() {
    std::vector<std::vector<std::uint8_t>> kept;
    for (const auto& [at, size] : sites_) kept.emplace_back(image_.at(at), image_.at(at) + size);
    WipeCode();
    for (std::size_t k = 0; k < kept.size(); ++k)
      std::memcpy(image_.at(sites_[k].first), kept[k].data(), kept[k].size());
  }

 private:
  lw_test::TestImage& image_;
  std::vector<std::pair<std::size_t, std::size_t>> sites_;  // offset, bytes read there
  std::vector<std::uintptr_t> expected_;
  std::vector<std::size_t> plantedAt_;
};

std::vector<std::uintptr_t> SlotValues() {
  std::vector<std::uintptr_t> values;
  for (const EntryRow& row : EntryTable()) values.push_back(row.slot ? row.slot->Address() : 0);
  return values;
}

void ClearSlots() {
  for (const EntryRow& row : EntryTable())
    if (row.slot) row.slot->Set(0);
}

// The keys of the section, in file order.
std::vector<std::string> KeysIn(const std::string& file, const std::string& section) {
  std::vector<std::string> keys;
  std::istringstream lines(file);
  std::string line;
  bool inside = false;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      inside = line == "[" + section + "]";
      continue;
    }
    if (inside && line.find('=') != std::string::npos)
      keys.push_back(line.substr(0, line.find('=')));
  }
  return keys;
}

class EntryTableResolution : public ::testing::Test {
 protected:
  lw_test::TestImage image{0xC0000, 0x100000};
  PlantedTable planted{image};
  lw_test::TempDir dir;
  std::string cachePath = dir.File("Lanternwick.mem");
  lw::address::ScanRegion region = lw::address::ImageRegionAt(image.base());

  void SetUp() override { ClearSlots(); }
  void TearDown() override { ClearSlots(); }

  lw::address::ResolverContext Context(lw::address::SignatureMatchMemo& memo) {
    lw::address::ResolverContext c;
    c.imageBase = image.base();
    c.runtimeVersion = 0x010A03D8;
    c.cachePath = cachePath.c_str();
    c.section = "010A03D8";
    c.memo = &memo;
    c.region = &region;
    return c;
  }
  std::string Cached(const char* key) {
    char value[32] = {};
    lw::platform::ProfileReadString("010A03D8", key, "", value, sizeof value, cachePath.c_str());
    return value;
  }
};

TEST_F(EntryTableResolution, ColdThenWarmStart) {
  lw::address::SignatureMatchMemo cold;
  lw::address::ResolveEntryPointsIn(Context(cold));
  EXPECT_EQ(SlotValues(), planted.expected());
  EXPECT_EQ(cold.Size(), 98u) << "every row with a pattern was scanned";

  // One line per row, in table order: the names, and the table's SIG_ key;
  // after each row that is not its own site, the line of its site.
  std::vector<std::string> expectedKeys;
  for (const EntryRow& row : EntryTable()) {
    expectedKeys.push_back(row.name ? row.name : "SIG_5D0D9519F9B1864D");
    if (row.pattern && (row.offset != 0 || row.displacementOffset != 0))
      expectedKeys.push_back(expectedKeys.back() + "@site");
  }
  EXPECT_EQ(KeysIn(lw_test::ReadFile(cachePath), "010A03D8"), expectedKeys);
  for (std::size_t i = 0; i < EntryTable().size(); ++i) {
    if (!EntryTable()[i].slot) continue;
    EXPECT_EQ(Cached(EntryTable()[i].name),
              lw::address::CacheValue(planted.expected()[i], image.base()))
        << EntryTable()[i].name;
  }

  // Warm: nothing left to find in the code but the planted copies, a
  // method's line edited (it is never read back), every address still the
  // same, and no scan.
  planted.WipeCodeButSites();
  ClearSlots();
  lw::platform::ProfileWriteString("010A03D8", "BSResourceNiBinaryStream::Read", "0x00000010",
                                   cachePath.c_str());
  lw::address::SignatureMatchMemo warm;
  lw::address::ResolveEntryPointsIn(Context(warm));
  EXPECT_EQ(SlotValues(), planted.expected());
  EXPECT_EQ(warm.Size(), 0u);
  EXPECT_EQ(Cached("BSResourceNiBinaryStream::Read"),
            lw::address::CacheValue(planted.expected()[22], image.base()));
}

// Signatures resolved later in the load (the hook sites) join the rows'
// pass: the ones that must be scanned wait in the memo, so their own
// resolution reads no code; one already in the cache file is not searched.
TEST_F(EntryTableResolution, LaterSignaturesAreFoundInTheRowsPass) {
  const std::size_t plantA = 0xB0000, plantB = 0xB0100;
  image.Put(plantA, {0xD1, 0xD2, 0x11, 0xD3, 0xD4});
  image.Put(plantB, {0xD5, 0xD6, 0xD7});
  const lw::address::LaterSignature later[] = {{"D1 D2 ? D3 D4", 0, 0, 0}, {"D5 D6 D7", 0, 0, 0}};
  lw::platform::ProfileWriteString("010A03D8",
                                   lw::address::CacheKey(nullptr, "D5 D6 D7", 0, 0, 0).c_str(),
                                   "0x000B0100", cachePath.c_str());

  lw::address::SignatureMatchMemo memo;
  lw::address::ResolveEntryPointsIn(Context(memo), later);
  EXPECT_EQ(SlotValues(), planted.expected());
  EXPECT_EQ(memo.Size(), 99u) << "the rows and the one later signature not cached";
  lw::address::SignaturePattern a("D1 D2 ? D3 D4", 13, memo);
  EXPECT_TRUE(a.done);
  EXPECT_EQ(a.matches, std::vector<std::uintptr_t>{image.base() + plantA});
  EXPECT_FALSE(lw::address::SignaturePattern("D5 D6 D7", 8, memo).done);

  // Resolved over a region with nothing in it: only the memo can answer.
  lw::address::ResolverContext empty = Context(memo);
  const lw::address::ScanRegion nothing{};
  empty.region = &nothing;
  EXPECT_EQ(lw::address::ResolveAddressIn(empty, nullptr, {}, "D1 D2 ? D3 D4", 0, 0, 0),
            image.base() + plantA);
  // The cached one is proven by its line, where its bytes still are: no scan.
  const std::size_t before = memo.Size();
  EXPECT_EQ(lw::address::ResolveAddressIn(Context(memo), nullptr, {}, "D5 D6 D7", 0, 0, 0),
            image.base() + plantB);
  EXPECT_EQ(memo.Size(), before);
}

TEST_F(EntryTableResolution, FirstMissingRowEndsTheStep) {
  const std::size_t missing = 49;  // row 50, ViewCasterUpdateEventSource::GetCrosshairRefHandle
  *image.at(planted.PlantOf(missing)) = 0xCC;
  lw::address::SignatureMatchMemo memo;
  EXPECT_THROW(lw::address::ResolveEntryPointsIn(Context(memo)), lw::address::no_result_exception);
  const auto values = SlotValues();
  for (std::size_t i = 0; i < values.size(); ++i) {
    const EntryRow& row = EntryTable()[i];
    if (!row.slot) continue;
    if (i < missing) {
      EXPECT_EQ(values[i], planted.expected()[i]) << row.name;
      EXPECT_FALSE(Cached(row.name).empty()) << row.name;
    } else {
      EXPECT_EQ(values[i], 0u) << row.name;
      EXPECT_TRUE(Cached(row.name).empty()) << row.name;
    }
  }
}

// ResolveEntryPoints() itself: the host's image, the plugin's cache file in
// the working folder.
TEST(ResolveEntryPoints, FillsTheSlotsFromTheHostImage) {
  lw_test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "Data" / "F4SE" / "Plugins");
  auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  lw::game::Host().pluginName = "Lanternwick";
  lw::game::Host().runtimeVersion = 0x010A03D8;
  const auto& context = lw::address::ProcessResolverContext();
  if (context.cachePath == nullptr || std::string(context.section) != "010A03D8") {
    std::filesystem::current_path(previous);
    GTEST_SKIP() << "another test built the process context first";
  }
  PlantedTable planted(lw_test::ProcessImage());
  ClearSlots();
  lw::address::ResolveEntryPoints();
  EXPECT_EQ(SlotValues(), planted.expected());
  // 103 rows; the 60 of them whose address is not where their pattern
  // begins have a site line too.
  EXPECT_EQ(KeysIn(lw_test::ReadFile("Data/F4SE/Plugins/Lanternwick.mem"), "010A03D8").size(),
            103u + 60u);
  planted.WipeCode();
  ClearSlots();
  std::filesystem::current_path(previous);
}

}  // namespace

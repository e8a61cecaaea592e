// A translation file as outside input: any bytes as Lanternwick_en.txt, read
// through the resource stream into a small translator table. Every key the
// file holds (by the line rules, read here on their own) must be found in the
// table afterwards with its first translation, the table's free count must
// match, and nothing may be left over: no stream open, no game string or heap
// block the table does not keep.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "../tests/unit/translation_fakes.h"
#include "translation/translation_file.h"

namespace {

constexpr const char* kPath = "Interface\\Translations\\Lanternwick_en.txt";

// The file's entries by the line rules: key -> first translation.
std::map<std::u16string, std::u16string> Entries(const std::string& bytes) {
  std::map<std::u16string, std::u16string> entries;
  if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
      static_cast<unsigned char>(bytes[1]) != 0xFE)
    return entries;
  std::size_t at = 2;
  auto next = [&](char16_t* unit) {
    if (at + 2 > bytes.size()) return false;
    *unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[at]) |
                                  (static_cast<unsigned char>(bytes[at + 1]) << 8));
    at += 2;
    return true;
  };
  for (;;) {
    std::u16string line;
    char16_t unit;
    while (line.size() < 511 && next(&unit) && unit != u'\n') line += unit;
    if (line.empty()) return entries;
    if (line.size() < 4 || line[0] != u'$') continue;
    if (line.back() == u'\r') line.pop_back();
    // Game strings end at the first 0 unit.
    std::size_t tab = line.rfind(u'\t');
    if (tab == std::u16string::npos || tab < 2) continue;
    std::u16string key = line.substr(0, tab);
    std::u16string text = line.substr(tab + 1);
    key = key.substr(0, key.find(u'\0'));
    text = text.substr(0, text.find(u'\0'));
    if (key.empty()) continue;
    entries.emplace(key, text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The loader's log lines would drown the fuzzer's own output.
  if (!std::freopen("/dev/null", "w", stdout)) return 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  lw_test::TranslationGame game;
  lw_test::FakeTranslator translator;
  game.files[kPath] = bytes;
  lw::translation::LoadTranslationFile(translator.bytes, "Lanternwick");

  auto& table = translator.Table();
  std::map<std::u16string, std::u16string> expected = Entries(bytes);
  std::uint32_t used = 0;
  for (std::uint32_t i = 0; table.entries && i < table.capacity; ++i)
    if (table.entries[i].next) ++used;
  if (used != expected.size() || table.freeCount != table.capacity - used) std::abort();
  for (const auto& [key, text] : expected) {
    const auto* entry = lw_test::FindTranslation(table, game.Wide(key), game.hash);
    if (!entry || game.TextOf(entry->translation) != text) std::abort();
  }
  if (game.openStreams != 0 || game.NarrowRefs() != 0 || !game.WideRefsMatch(table)) std::abort();
  if (game.blocks.size() != (table.entries ? 1u : 0u)) std::abort();
  return 0;
}

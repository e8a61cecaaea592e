// Reads the shipped DLL as a file and checks what a player's Windows sees of
// it: the version resource (numbers and texts, from the one version
// definition) and that it carries no symbol table or debug sections, only the
// link to its separate debug file. The PE resource directory is walked by
// hand; Windows' own version functions must then agree with that reading.
// LegalCopyright must be the LICENSE file's copyright line.
//   dll-release-check DLL PROJECT_VERSION LICENSE
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "plugin/identity.h"
#include "plugin/version.h"

namespace {

// Tallies behind the closing summary. main takes its exit status from g_failed.
int g_checks = 0;
int g_failed = 0;

// A failed check is printed and counted but does not stop the run, so one run lists each mismatch.
// The text states what should hold and is printed only when it does not.
void Check(bool ok, const std::string& what) {
  ++g_checks;
  if (!ok) {
    ++g_failed;
    std::printf("FAIL: %s\n", what.c_str());
  }
}

// Bounded little-endian reads over the file's bytes.
struct Bytes {
  std::vector<unsigned char> data;
  // The subtraction happens only once at is known to lie within the data, so neither side can
  // wrap, as at + size could with an offset taken from the file. With 100 bytes, (98, 2) passes
  // and (99, 2) fails because 2 > 1.
  bool Has(std::size_t at, std::size_t size) const {
    return at <= data.size() && size <= data.size() - at;
  }
  // A read that leaves the data answers 0 instead of failing. Callers lean on this: a signature
  // test then fails, and an entry count becomes zero.
  std::uint32_t U16(std::size_t at) const {
    return Has(at, 2) ? data[at] | (data[at + 1] << 8) : 0;
  }
  // Asks for all four bytes first, so a value cut off by the end of the file reads as 0 and not as
  // its lower half.
  std::uint32_t U32(std::size_t at) const { return Has(at, 4) ? U16(at) | (U16(at + 2) << 16) : 0; }
};

// The virtual pair describes the section as loaded, relative to the image base; the raw pair says
// where its bytes lie in the file.
struct Section {
  std::string name;
  std::uint32_t virtualAddress, virtualSize, rawOffset, rawSize;
};

struct Image {
  Bytes bytes;
  std::uint32_t symbolTable = 0, symbols = 0;
  std::uint32_t resourceRva = 0;
  std::vector<Section> sections;

  // Turns a load-time address into a position in the file. For a section at 0x3000 whose bytes
  // start at 0x1800, address 0x3010 gives 0x1810. The bound is rawSize, not virtualSize, because
  // memory beyond the stored bytes has no counterpart in the file.
  std::optional<std::size_t> FileOffset(std::uint32_t rva) const {
    for (const Section& s : sections)
      if (rva >= s.virtualAddress && rva - s.virtualAddress < s.rawSize)
        return s.rawOffset + (rva - s.virtualAddress);
    return std::nullopt;
  }
};

std::optional<Image> ReadImage(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  Image image;
  // Stream-buffer iterators copy the raw bytes; formatted extraction would skip whitespace bytes.
  image.bytes.data.assign(std::istreambuf_iterator<char>(in), {});
  const Bytes& b = image.bytes;
  // The bytes "MZ" in little-endian order. An empty file stops here too, since U16 answers 0 for
  // it.
  if (b.U16(0) != 0x5A4D) return std::nullopt;
  std::size_t pe = b.U32(0x3C);
  if (b.U32(pe) != 0x00004550) return std::nullopt;
  // The 20-byte COFF header follows the four-byte "PE" signature, and the optional header follows
  // that.
  std::size_t coff = pe + 4;
  unsigned sectionCount = b.U16(coff + 2);
  image.symbolTable = b.U32(coff + 8);
  image.symbols = b.U32(coff + 12);
  std::size_t optional = coff + 20;
  std::size_t optionalSize = b.U16(coff + 16);
  if (b.U16(optional) != 0x20B) return std::nullopt;  // PE32+
  image.resourceRva = b.U32(optional + 112 + 2 * 8);  // data directory 2
  // The section table starts where the optional header's own stated size ends, so that size is
  // read from the file and not assumed.
  std::size_t table = optional + optionalSize;
  // Long section names ("/4") point into the string table after the symbols.
  std::size_t strings = image.symbolTable + image.symbols * 18;
  for (unsigned i = 0; i < sectionCount; ++i) {
    std::size_t at = table + i * 40;
    // The name below is copied straight from data without U16 or U32, so the whole 40-byte header
    // must be known to be present first.
    if (!b.Has(at, 40)) return std::nullopt;
    // A name of exactly eight characters has no terminator in the file. Copying all eight and then
    // cutting at the first NUL handles both full and padded names.
    std::string name(reinterpret_cast<const char*>(&b.data[at]), 8);
    name.resize(std::strlen(name.c_str()));
    if (!name.empty() && name[0] == '/') {
      // The decimal number counts from the start of the string table, whose first four bytes hold
      // its size. "/4" is therefore the first name in it.
      std::size_t offset = strings + std::strtoul(name.c_str() + 1, nullptr, 10);
      name.clear();
      while (b.Has(offset, 1) && b.data[offset]) name += static_cast<char>(b.data[offset++]);
    }
    // The header stores each size before its address, while Section lists the address first, hence
    // the swapped offsets 12, 8 and 20, 16.
    image.sections.push_back({name, b.U32(at + 12), b.U32(at + 8), b.U32(at + 20), b.U32(at + 16)});
  }
  return image;
}

// The data of the first entry at each level below type RT_VERSION.
std::optional<std::pair<std::size_t, std::size_t>> FindVersionResource(const Image& image) {
  std::optional<std::size_t> root = image.FileOffset(image.resourceRva);
  if (!image.resourceRva || !root) return std::nullopt;
  const Bytes& b = image.bytes;
  // A directory has a 16-byte header ending in two counts, named entries and numbered entries.
  // Both kinds follow as one run of 8-byte pairs, so the counts are added.
  auto entries = [&](std::size_t directory) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> list;
    unsigned count = b.U16(directory + 12) + b.U16(directory + 14);
    for (unsigned i = 0; i < count; ++i)
      list.emplace_back(b.U32(directory + 16 + i * 8), b.U32(directory + 20 + i * 8));
    return list;
  };
  std::size_t directory = *root;
  // The levels are type, name and language. Only the type is matched; below it the first entry is
  // taken, and a level without a usable entry ends the search.
  for (int level = 0; level < 3; ++level) {
    std::optional<std::uint32_t> next;
    for (auto [id, offset] : entries(directory)) {
      if (level == 0 && id != 16) continue;  // RT_VERSION
      next = offset;
      break;
    }
    if (!next) return std::nullopt;
    bool isDirectory = (*next & 0x80000000u) != 0;
    // The high bit marks an entry that leads to another directory. It must be set at levels 0 and
    // 1 and clear at level 2, where the entry leads to the data description.
    if (isDirectory != (level < 2)) return std::nullopt;
    // Offsets inside the tree count from its root, not from the current directory: 0x80000018
    // means root + 0x18.
    directory = *root + (*next & 0x7FFFFFFFu);
  }
  // Unlike the tree's own offsets, the data's location is an image address, so it has to go
  // through the section table again.
  std::optional<std::size_t> data = image.FileOffset(b.U32(directory));
  std::size_t size = b.U32(directory + 4);
  if (!data || !b.Has(*data, size)) return std::nullopt;
  return std::make_pair(*data, size);
}

// Keeps the low byte of each UTF-16 unit and stops at a NUL or at end. One unit gives one
// character, which ReadNode relies on when it computes a key's length in bytes from key.size().
std::string Narrow(const Bytes& b, std::size_t at, std::size_t end) {
  std::string text;
  for (; at + 1 < end && b.U16(at); at += 2) text += static_cast<char>(b.U16(at));
  return text;
}

struct VersionInfo {
  std::uint32_t fileMs = 0, fileLs = 0, productMs = 0, productLs = 0, fileType = 0;
  std::map<std::string, std::string> strings;
};

// VS_VERSIONINFO: nodes of (length, value length, type, key, padding, value,
// children), each aligned to 4 bytes.
void ReadNode(const Bytes& b, std::size_t at, std::size_t end, int depth, VersionInfo* info) {
  while (at + 6 <= end) {
    std::size_t length = b.U16(at), valueLength = b.U16(at + 2), type = b.U16(at + 4);
    // A length below the 6-byte header could leave the loop standing still, zero above all, and
    // one past end would reach outside the parent node. Either ends the reading at this level.
    if (length < 6 || at + length > end) return;
    std::size_t nodeEnd = at + length;
    std::string key = Narrow(b, at + 6, nodeEnd);
    // Skips the header, the key and its NUL, then rounds up to four. For "VS_VERSION_INFO" at 0
    // that is 6 + 16 * 2 = 38, so the value starts at 40. Rounding works on file positions, so the
    // resource itself must begin on a multiple of four.
    std::size_t value = (at + 6 + (key.size() + 1) * 2 + 3) & ~std::size_t{3};
    // Text nodes (type 1) give their value length in UTF-16 units, binary ones in bytes.
    std::size_t valueBytes = type == 1 ? valueLength * 2 : valueLength;
    // 52 bytes is the size of VS_FIXEDFILEINFO, and the constant is its signature. Both must fit
    // before the fixed numbers are taken.
    if (depth == 0 && key == "VS_VERSION_INFO" && valueLength >= 52 && b.U32(value) == 0xFEEF04BD) {
      info->fileMs = b.U32(value + 8);
      info->fileLs = b.U32(value + 12);
      info->productMs = b.U32(value + 16);
      info->productLs = b.U32(value + 20);
      info->fileType = b.U32(value + 36);
    }
    // Depth 0 is the root, 1 StringFileInfo, 2 a language table and 3 a single string. With
    // several language tables, a later one overwrites equal keys.
    if (depth == 3) info->strings[key] = Narrow(b, value, value + valueBytes);
    std::size_t children = (value + valueBytes + 3) & ~std::size_t{3};
    if (depth < 3 && (depth != 1 || key == "StringFileInfo"))
      ReadNode(b, children, nodeEnd, depth + 1, info);
    at = (nodeEnd + 3) & ~std::size_t{3};
  }
}

std::string Dotted(std::uint32_t ms, std::uint32_t ls) {
  return std::to_string(ms >> 16) + "." + std::to_string(ms & 0xFFFF) + "." +
         std::to_string(ls >> 16) + "." + std::to_string(ls & 0xFFFF);
}

// The same resource through Windows' own version functions.
std::optional<std::string> WindowsFileVersion(const char* path, std::string* productName) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(path, &ignored);
  if (!size) return std::nullopt;
  std::vector<char> block(size);
  if (!GetFileVersionInfoA(path, 0, size, block.data())) return std::nullopt;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  // VerQueryValueA hands back pointers into block, so fixed and name are used or copied before
  // block goes away on return.
  if (!VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedSize) || !fixed)
    return std::nullopt;
  char* name = nullptr;
  UINT nameSize = 0;
  // The path names one table exactly: US English (0409) with Unicode text (04B0). If it is absent,
  // productName stays as the caller passed it.
  if (VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\ProductName",
                     reinterpret_cast<void**>(&name), &nameSize) &&
      name)
    *productName = name;
  return Dotted(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
}

// The licence's "Copyright (c) YEAR NAME" line, its line break removed.
std::optional<std::string> CopyrightLine(const char* path) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix test. The first such line wins.
    if (line.rfind("Copyright", 0) == 0) return line;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: dll-release-check DLL PROJECT_VERSION LICENSE\n");
    return 2;
  }
  const char* path = argv[1];
  std::optional<Image> image = ReadImage(path);
  if (!image) {
    std::printf("FAIL: %s is not a readable 64-bit PE file\n", path);
    return 1;
  }

  // The one definition, as the plugin information record reports it.
  const std::uint32_t v = lw::plugin::kPluginVersion;
  const std::string fromRecord = std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 0xFF) +
                                 "." + std::to_string((v >> 8) & 0xFF) + "." +
                                 std::to_string(v & 0xFF);
  Check(fromRecord == LW_VERSION_TEXT, "the record's version " + fromRecord + " is version.h's");
  Check(fromRecord == argv[2], "the record's version " + fromRecord + " is CMake's " + argv[2]);

  auto resource = FindVersionResource(*image);
  Check(resource.has_value(), "the DLL has an RT_VERSION resource");
  // Without a resource the checks that need it are skipped, while the symbol and section checks
  // below still run.
  if (resource) {
    VersionInfo info;
    ReadNode(image->bytes, resource->first, resource->first + resource->second, 0, &info);
    Check(Dotted(info.fileMs, info.fileLs) == fromRecord,
          "file version " + Dotted(info.fileMs, info.fileLs) + " is " + fromRecord);
    Check(Dotted(info.productMs, info.productLs) == fromRecord,
          "product version " + Dotted(info.productMs, info.productLs) + " is " + fromRecord);
    Check(info.fileType == VFT_DLL, "file type is VFT_DLL");
    // A missing string becomes "(none)", which matches no expected text and, at six characters,
    // also fails the length test for FileDescription.
    auto text = [&](const char* key) {
      auto found = info.strings.find(key);
      return found == info.strings.end() ? std::string("(none)") : found->second;
    };
    Check(text("ProductName") == "Lanternwick",
          "ProductName is Lanternwick: " + text("ProductName"));
    Check(text("OriginalFilename") == "Lanternwick.dll",
          "OriginalFilename is Lanternwick.dll: " + text("OriginalFilename"));
    Check(text("FileVersion") == fromRecord, "FileVersion text is " + fromRecord);
    Check(text("ProductVersion") == fromRecord, "ProductVersion text is " + fromRecord);
    Check(text("FileDescription").size() > 10, "FileDescription: " + text("FileDescription"));
    std::optional<std::string> copyright = CopyrightLine(argv[3]);
    Check(copyright.has_value(), std::string("a line beginning \"Copyright\" in ") + argv[3]);
    Check(copyright && text("LegalCopyright") == *copyright,
          "LegalCopyright is the licence's copyright line: " + text("LegalCopyright"));

    std::string productName;
    std::optional<std::string> windows = WindowsFileVersion(path, &productName);
    Check(windows && *windows == fromRecord,
          "GetFileVersionInfo answers " + windows.value_or("nothing"));
    Check(productName == "Lanternwick", "VerQueryValue's ProductName: " + productName);
  }

  Check(image->symbols == 0, "no COFF symbols (" + std::to_string(image->symbols) + ")");
  bool debugLink = false;
  for (const Section& s : image->sections) {
    // The prefixes cover the whole families, .debug_info for example, and .zdebug is the older
    // naming for compressed debug sections. The test depends on ReadImage having resolved long
    // names, since ".debug_info" does not fit in eight bytes.
    Check(s.name.rfind(".debug", 0) != 0 && s.name.rfind(".zdebug", 0) != 0,
          "no debug section: " + s.name);
    if (s.name == ".gnu_debuglink") {
      std::optional<std::size_t> at = image->FileOffset(s.virtualAddress);
      std::string linked;
      // The section's content starts with the debug file's name, ended by a NUL; padding and a
      // checksum follow and are not read. If the address maps to no file position, the loop does
      // not run and the link counts as absent.
      for (std::size_t i = at.value_or(0); at && image->bytes.Has(i, 1) && image->bytes.data[i];)
        linked += static_cast<char>(image->bytes.data[i++]);
      debugLink = linked == "Lanternwick.dll.debug";
    }
  }
  Check(debugLink, "a .gnu_debuglink to Lanternwick.dll.debug");

  std::printf("dll release check: %d checks, %d failed\n", g_checks, g_failed);
  return g_failed == 0 ? 0 : 1;
}

// Every read of the profile corpus through the real Win32 profile functions
// (under Wine in CI), one line each, into the output file. Run as
//   profile-differential-win32 <folder> <output>
// with a folder it may fill and empty; the Linux side compares the output.
#include <windows.h>

#include <cstdio>
#include <string>

#include "profile_diff/corpus.h"

namespace {

using namespace lw::test::profile_diff;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: profile-differential-win32 <folder> <output>\n");
    return 2;
  }
  const std::string folder = argv[1];
  std::string out;
  // The "A" functions answer in the ANSI code page; the Linux side reads
  // bytes as they are, which is what code page 1252 gives back.
  out += "code page " + std::to_string(GetACP()) + "\n";
  for (std::uint32_t index = 0; index < kFileCount; ++index) {
    const CorpusFile file = MakeFile(index);
    // A name of its own for each file: the profile functions cache what they read.
    const std::string path = folder + "\\profile-" + std::to_string(index) + ".ini";
    if (file.exists && !WriteBytes(path, file.bytes)) {
      std::fprintf(stderr, "profile-differential-win32: could not write %s\n", path.c_str());
      return 2;
    }
    RunReads(
        index, file,
        [&](const Read& read, char* buffer) -> std::uint32_t {
          const char* fallback = read.nullDefault ? nullptr : read.defaultValue.c_str();
          switch (read.kind) {
            case ReadKind::kSection:
              return GetPrivateProfileSectionA(read.section.c_str(), buffer, read.size,
                                               path.c_str());
            case ReadKind::kString:
              return GetPrivateProfileStringA(read.section.c_str(), read.key.c_str(), fallback,
                                              buffer, read.size, path.c_str());
            case ReadKind::kKeyNames:
              return GetPrivateProfileStringA(read.section.c_str(), nullptr, fallback, buffer,
                                              read.size, path.c_str());
            case ReadKind::kSectionNames:
              return GetPrivateProfileStringA(nullptr, nullptr, fallback, buffer, read.size,
                                              path.c_str());
          }
          return 0;
        },
        &out);
    if (file.exists) DeleteFileA(path.c_str());
  }
  if (!WriteBytes(argv[2], out)) {
    std::fprintf(stderr, "profile-differential-win32: could not write %s\n", argv[2]);
    return 2;
  }
  return 0;
}

// Every read of the profile corpus through the POSIX profile code. Run as
//   profile-differential-posix <folder>
// it checks that no answer writes past its buffer or lacks its terminator;
//   profile-differential-posix <folder> <win32-output> [--all]
// also compares with the output of profile-differential-win32 and names the
// first file and read that differ (with --all, every one), leaving that file
// in the folder.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "file_bytes.h"
#include "platform/platform.h"
#include "profile_diff/corpus.h"

namespace {

using namespace lw::test::profile_diff;

// Picks the call by the read's kind, with the same arguments the Win32 side passes: a null key
// asks for a section's key names, a null section for the file's section names. The fallback is a
// null pointer only when nullDefault is set; an empty defaultValue still goes in as "".
std::uint32_t PosixRead(const Read& read, char* buffer, const std::string& path) {
  const char* fallback = read.nullDefault ? nullptr : read.defaultValue.c_str();
  switch (read.kind) {
    case ReadKind::kSection:
      return lw::platform::ProfileReadSection(read.section.c_str(), buffer, read.size,
                                              path.c_str());
    case ReadKind::kString:
      return lw::platform::ProfileReadString(read.section.c_str(), read.key.c_str(), fallback,
                                             buffer, read.size, path.c_str());
    case ReadKind::kKeyNames:
      return lw::platform::ProfileReadString(read.section.c_str(), nullptr, fallback, buffer,
                                             read.size, path.c_str());
    case ReadKind::kSectionNames:
      return lw::platform::ProfileReadString(nullptr, nullptr, fallback, buffer, read.size,
                                             path.c_str());
  }
  return 0;
}

// The next line of text from `at`, without its LF.
std::string_view NextLine(std::string_view text, std::size_t* at) {
  // Past the end the answer is an empty view and `at` stays put, so a Win32 output that is cut
  // short shows up as differences. With "ab\ncd", `at` goes 0, 3, 6 and the lines are "ab", "cd",
  // then empty. The views point into `text`, which must outlive them.
  if (*at >= text.size()) return {};
  std::size_t end = text.find('\n', *at);
  if (end == std::string_view::npos) end = text.size();
  std::string_view line = text.substr(*at, end - *at);
  *at = end + 1;
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "--all") != 0)) {
    std::fprintf(stderr, "usage: profile-differential-posix <folder> [<win32-output> [--all]]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const bool compare = argc >= 3, all = argc == 4;
  // A folder left from an earlier run is fine.
  if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "profile-differential: could not create %s\n", folder.c_str());
    return 2;
  }
  std::string theirs;
  std::size_t theirsAt = 0;
  if (compare) {
    if (!lw::test::ReadFileBytes(argv[2], &theirs)) {
      std::fprintf(stderr, "profile-differential: no output of the Win32 side at %s\n", argv[2]);
      return 2;
    }
    // The code page line has to be taken off first: it leaves theirsAt at the answer to file 0,
    // read 0.
    const std::string_view codePage = NextLine(theirs, &theirsAt);
    std::printf("profile-differential: Win32 side in %.*s\n", static_cast<int>(codePage.size()),
                codePage.data());
    if (codePage != "code page 1252") {
      std::printf("profile-differential: the Win32 side must run in code page 1252\n");
      return 2;
    }
  }

  std::size_t reads = 0, differences = 0, broken = 0;
  std::uint32_t files = 0;
  for (std::uint32_t index = 0; index < kFileCount; ++index, ++files) {
    // Made again from the index alone, so the Win32 side need hand over only its answers, not its
    // files.
    const CorpusFile file = MakeFile(index);
    const std::string path = folder + "/profile-" + std::to_string(index) + ".ini";
    if (file.exists && !WriteBytes(path, file.bytes)) {
      std::fprintf(stderr, "profile-differential: could not write %s\n", path.c_str());
      return 2;
    }
    std::string ours;
    // Gives one line per read, in the order of file.reads. Escaped turns any line feed in an
    // answer into \x0A, so splitting at '\n' can't cut an answer in two.
    RunReads(
        index, file, [&](const Read& read, char* buffer) { return PosixRead(read, buffer, path); },
        &ours);
    std::size_t oursAt = 0;
    bool keep = false;
    for (std::size_t r = 0; r < file.reads.size(); ++r, ++reads) {
      const std::string_view line = NextLine(ours, &oursAt);
      const std::string what = "file " + std::to_string(index) + ", read " + std::to_string(r) +
                               ": " + Describe(file.reads[r]);
      // Checked before the comparison, so it works without a Win32 output too, and catches a bad
      // answer even where both sides agree.
      if (line.find(kOverrun) != std::string_view::npos ||
          line.find(kUnterminated) != std::string_view::npos) {
        ++broken;
        keep = true;
        std::printf("BROKEN %s\n  POSIX: %.*s\n", what.c_str(), static_cast<int>(line.size()),
                    line.data());
      }
      if (!compare) continue;
      const std::string_view other = NextLine(theirs, &theirsAt);
      if (other == line) continue;
      ++differences;
      keep = true;
      std::printf("DIFFERS %s\n  Win32: %.*s\n  POSIX: %.*s\n", what.c_str(),
                  static_cast<int>(other.size()), other.data(), static_cast<int>(line.size()),
                  line.data());
      // Leaves theirsAt in the middle of this file's lines, which is harmless only because the run
      // then ends below. With --all every line is consumed, and both outputs stay in step for the
      // next file.
      if (!all) break;
    }
    if (keep) {
      std::printf("  the file: %s%s\n", path.c_str(), file.exists ? "" : " (there is none)");
    } else if (file.exists) {
      std::remove(path.c_str());
    }
    // Without --all, the first file with a broken or differing answer ends the run.
    if (keep && !all) {
      std::printf("profile-differential: stopped at the first, file %u of %u\n", index, kFileCount);
      return 1;
    }
  }
  std::printf("profile-differential: %u files, %zu reads, %zu differences, %zu broken answers\n",
              files, reads, differences, broken);
  // 0 means no findings and 1 at least one; 2, returned earlier, means the run could not be
  // carried out.
  return differences == 0 && broken == 0 ? 0 : 1;
}

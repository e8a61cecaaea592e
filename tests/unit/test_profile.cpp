// The POSIX profile functions against the table of Windows answers that the
// Windows check also holds the real Win32 calls to, and the POSIX-only
// corners: paths with '\', null arguments, and what a write must not touch.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "../profile_cases.h"
#include "platform/platform.h"
#include "test_files.h"

// Failures name the case rather than dump its bytes.
namespace lw::test::profile {
// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads have to sit in the
// namespace of the case types. In the unnamed namespace below they would not be picked up.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }
void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }
void PrintTo(const SectionReadCase& c, std::ostream* out) { *out << c.name; }
void PrintTo(const SectionWriteCase& c, std::ostream* out) { *out << c.name; }
}  // namespace lw::test::profile

namespace {

using lw::platform::ProfileReadInt;
using lw::platform::ProfileReadString;
using lw::platform::ProfileWriteString;
namespace cases = lw::test::profile;

// Filler for the output buffers: a byte behind the given size that no longer holds it has been
// overwritten. A stray write of 0x7F itself would not show.
constexpr char kUntouched = '\x7F';
// Room behind the size passed to the call, so an overrun of up to 16 bytes lands in memory the
// test owns, where the check sees it.
constexpr std::size_t kGuard = 16;

// GoogleTest takes letters, digits and '_' in the name of a parameterized test and wants the names
// within a suite to differ. A run of other characters becomes one '_', with none at either end:
// "a, b!" gives "a_b". Case names that differ only in punctuation would therefore collide.
std::string CaseName(const char* name) {
  std::string out;
  for (const char* p = name; *p; ++p) {
    bool word = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9');
    if (word)
      out += *p;
    else if (!out.empty() && out.back() != '_')
      out += '_';
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out;
}

class ProfileRead : public testing::TestWithParam<cases::ReadCase> {};

TEST_P(ProfileRead, AnswersAsWindows) {
  const cases::ReadCase& c = GetParam();
  lw_test::TempDir files("lw-profile");
  std::string path = files.File("case.ini");
  // A null file leaves nothing at the path, so such a case asks what a read answers when the file
  // does not exist.
  if (c.file) lw_test::WriteFile(path, c.file);

  // Integer cases fill no buffer, so the returned value is the whole answer.
  if (c.read == cases::Read::kInt) {
    EXPECT_EQ(ProfileReadInt(c.section, c.key, c.intDefault, path.c_str()), c.windows.value);
    return;
  }
  std::string buffer(c.size + kGuard, kUntouched);
  EXPECT_EQ(ProfileReadString(c.section, c.key, c.textDefault, buffer.data(), c.size, path.c_str()),
            c.windows.value);
  // The terminator is expected only if the size leaves room for one. With size 0 nothing may be
  // stored, and the filler check then starts at the first byte.
  std::string expected(c.windows.text);
  if (c.size > 0) expected.push_back('\0');
  EXPECT_EQ(buffer.substr(0, expected.size()), expected);
  // The search starts at c.size, so bytes between the terminator and the end of the given size are
  // not checked.
  EXPECT_EQ(buffer.find_first_not_of(kUntouched, c.size), std::string::npos)
      << "written past the buffer size";
}

INSTANTIATE_TEST_SUITE_P(Table, ProfileRead, testing::ValuesIn(cases::kReadCases),
                         [](const auto& info) { return CaseName(info.param.name); });

class ProfileWrite : public testing::TestWithParam<cases::WriteCase> {};

TEST_P(ProfileWrite, ChangesOnlyItsLine) {
  const cases::WriteCase& c = GetParam();
  lw_test::TempDir files("lw-profile");
  // The folder "missing" is not created here; c.ok says what the write has to answer in that case.
  std::string path = files.File(c.inMissingFolder ? "missing/case.ini" : "case.ini");
  if (c.before) lw_test::WriteFile(path, c.before);

  EXPECT_EQ(ProfileWriteString(c.section, c.key, c.value, path.c_str()), c.ok);
  std::optional<std::string> after = lw_test::ReadFileIfPresent(path);
  // A null "after" means that no file may exist once the call returns; even an empty one fails the
  // case.
  if (c.after)
    EXPECT_EQ(after, std::string(c.after));
  else
    EXPECT_FALSE(after.has_value());
  // Read back only what was stored: a null key or value asks for a deletion. The default
  // "<missing>" tells a lost key from an empty value.
  if (c.ok && c.key && c.value) {
    char buffer[260];
    ProfileReadString(c.section, c.key, "<missing>", buffer, sizeof buffer, path.c_str());
    EXPECT_STREQ(buffer, c.value);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ProfileWrite, testing::ValuesIn(cases::kWriteCases),
                         [](const auto& info) { return CaseName(info.param.name); });

class ProfileSectionRead : public testing::TestWithParam<cases::SectionReadCase> {};

TEST_P(ProfileSectionRead, AnswersAsWindows) {
  const cases::SectionReadCase& c = GetParam();
  lw_test::TempDir files("lw-profile");
  std::string path = files.File("case.ini");
  if (c.file) lw_test::WriteFile(path, c.file);
  std::string buffer(c.size + kGuard, kUntouched);
  EXPECT_EQ(lw::platform::ProfileReadSection(c.section, buffer.data(), c.size, path.c_str()),
            c.count);
  // The list is compared by its length, not as a C string, so null characters between its entries
  // count too.
  EXPECT_EQ(buffer.substr(0, c.list.size()), std::string(c.list));
  EXPECT_EQ(buffer.find_first_not_of(kUntouched, c.size), std::string::npos)
      << "written past the buffer size";
}

INSTANTIATE_TEST_SUITE_P(Table, ProfileSectionRead, testing::ValuesIn(cases::kSectionReadCases),
                         [](const auto& info) { return CaseName(info.param.name); });

class ProfileSectionWrite : public testing::TestWithParam<cases::SectionWriteCase> {};

TEST_P(ProfileSectionWrite, ReplacesOnlyItsSection) {
  const cases::SectionWriteCase& c = GetParam();
  lw_test::TempDir files("lw-profile");
  std::string path = files.File("case.ini");
  if (c.before) lw_test::WriteFile(path, c.before);
  // The call gets a pointer and no length, so the lines have to carry their own end: each closes
  // with a null and one more null closes the list.
  EXPECT_TRUE(lw::platform::ProfileWriteSection(c.section, c.lines.data(), path.c_str()));
  EXPECT_EQ(lw_test::ReadFileIfPresent(path), std::string(c.after));
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp")) << "the file beside it is gone";
}

INSTANTIATE_TEST_SUITE_P(Table, ProfileSectionWrite, testing::ValuesIn(cases::kSectionWriteCases),
                         [](const auto& info) { return CaseName(info.param.name); });

TEST(ProfileUtf16, ReadAsTextAndWrittenBackAsUtf16) {
  lw_test::TempDir files("lw-profile");
  std::string path = files.File("case.ini");
  lw_test::WriteFile(path, cases::kUtf16File);
  // The default 7 differs from the stored 0x10, so a file whose text was not decoded can't pass by
  // accident.
  EXPECT_EQ(ProfileReadInt("S", "k", 7, path.c_str()), 0x10u);
  char buffer[16] = {};
  // Two characters for "h" and 0xE9: the accented letter comes out as one byte. In UTF-8 it would
  // take two and the count would be 3.
  EXPECT_EQ(ProfileReadString("S", "t", "", buffer, sizeof buffer, path.c_str()), 2u);
  EXPECT_STREQ(buffer, "h\xE9");
  EXPECT_TRUE(ProfileWriteString("S", "k", "0x20", path.c_str()));
  // The comparison covers the whole file, so a write that changed its encoding or its other lines
  // would fail here.
  EXPECT_EQ(lw_test::ReadFile(path), std::string(cases::kUtf16FileAfterWrite));
}

TEST(ProfileReplace, AFileTheUserMayNotWriteStaysAsItIs) {
  lw_test::TempDir files("lw-profile");
  std::string path = files.File("case.ini");
  lw_test::WriteFile(path, "[S]\r\nk=1\r\n");
  // The folder stays writable, and POSIX asks only for rights on the folder when a file is renamed
  // over another. The refusal therefore has to come from the file's own mode.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  EXPECT_FALSE(ProfileWriteString("S", "k", "2", path.c_str()));
  EXPECT_FALSE(lw::platform::ProfileWriteSection("S", "k=2\0\0", path.c_str()));
  EXPECT_EQ(lw_test::ReadFile(path), "[S]\r\nk=1\r\n");
}

TEST(ProfileReplace, AFolderInThePlaceOfTheFileIsLeftAlone) {
  lw_test::TempDir files("lw-profile");
  std::string path = files.File("case.ini");
  std::filesystem::create_directories(path);
  EXPECT_FALSE(ProfileWriteString("S", "k", "2", path.c_str()));
  EXPECT_FALSE(lw::platform::ProfileWriteSection("S", "k=2\0\0", path.c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(path));
  // A refused write must not leave its temporary file behind either.
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

// GoogleTest builds a new fixture object for each test, so no test sees the files of another.
class Profile : public testing::Test {
 protected:
  lw_test::TempDir files_{"lw-profile"};
};

TEST_F(Profile, BackslashesInThePathAreFolderSeparators) {
  std::filesystem::create_directories(files_.File("Data/F4SE/Plugins"));
  // To POSIX a '\' is an ordinary character in a file name. Taken literally, this path would still
  // work for a write and a read through the same string, so the write is checked below through the
  // path with '/'.
  std::string windowsPath = files_.File("Data\\F4SE\\Plugins\\Lanternwick.mem");
  std::string posixPath = files_.File("Data/F4SE/Plugins/Lanternwick.mem");

  EXPECT_TRUE(ProfileWriteString("0001000A", "g_player", "0x01B0EA30", windowsPath.c_str()));
  EXPECT_EQ(lw_test::ReadFileIfPresent(posixPath), "[0001000A]\r\ng_player=0x01B0EA30\r\n");
  EXPECT_EQ(ProfileReadInt("0001000A", "g_player", 0, windowsPath.c_str()), 0x01B0EA30u);
  char buffer[16];
  EXPECT_EQ(
      ProfileReadString("0001000A", "g_player", "", buffer, sizeof buffer, windowsPath.c_str()),
      10u);
  EXPECT_STREQ(buffer, "0x01B0EA30");
}

TEST_F(Profile, NoPathOrFolderPathReadsDefaultsAndWritesNothing) {
  std::string folder = files_.File("folder.ini");
  std::filesystem::create_directory(folder);
  // The cast gives both entries one type; a plain nullptr beside a const char* would leave the
  // list's element type undeducible.
  for (const char* path : {static_cast<const char*>(nullptr), folder.c_str()}) {
    SCOPED_TRACE(path ? path : "null path");
    EXPECT_EQ(ProfileReadInt("S", "k", 640, path), 640u);
    char buffer[8];
    EXPECT_EQ(ProfileReadString("S", "k", "0.7", buffer, sizeof buffer, path), 3u);
    EXPECT_STREQ(buffer, "0.7");
    EXPECT_FALSE(ProfileWriteString("S", "k", "1", path));
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST_F(Profile, NullBufferIsNotWritten) {
  std::string path = files_.File("a.ini");
  lw_test::WriteFile(path, "[S]\r\nk=abc\r\n");
  // The size still claims 260 bytes, so it gives no hint that there is nowhere to write. The
  // stored value has three characters, yet the answer is 0.
  EXPECT_EQ(ProfileReadString("S", "k", "", nullptr, 260, path.c_str()), 0u);
  EXPECT_EQ(ProfileReadString("S", nullptr, "", nullptr, 260, path.c_str()), 0u);
}

TEST_F(Profile, NullSectionOrKeyReadsTheDefaultInteger) {
  std::string path = files_.File("a.ini");
  lw_test::WriteFile(path, "[S]\r\nk=1\r\n");
  // The file holds k=1, so 5 can only be the default.
  EXPECT_EQ(ProfileReadInt(nullptr, "k", 5, path.c_str()), 5u);
  EXPECT_EQ(ProfileReadInt("S", nullptr, 5, path.c_str()), 5u);
  EXPECT_FALSE(ProfileWriteString(nullptr, "k", "1", path.c_str()));
  EXPECT_EQ(lw_test::ReadFileIfPresent(path), "[S]\r\nk=1\r\n");
}

// Windows would store the break and so split the line; a value such as
// "1\r\n[Other]" would then forge a section.
TEST_F(Profile, LineBreaksAreNotWritten) {
  std::string path = files_.File("a.ini");
  const std::string before = "[S]\r\nk=1\r\n";
  lw_test::WriteFile(path, before);
  EXPECT_FALSE(ProfileWriteString("S", "k", "2\r\n[Other]\r\nx=1", path.c_str()));
  // A lone '\n' is enough for a refusal, and the key and the section name are held to the same
  // rule as the value.
  EXPECT_FALSE(ProfileWriteString("S", "k\nj", "2", path.c_str()));
  EXPECT_FALSE(ProfileWriteString("S\n[T]", "k", "2", path.c_str()));
  EXPECT_EQ(lw_test::ReadFileIfPresent(path), before);
}

TEST_F(Profile, ByteOrderMarkDoesNotHideTheFirstSection) {
  std::string path = files_.File("a.ini");
  // The three bytes of the mark stand before the '['. Unless they are skipped, the first line does
  // not look like a section header.
  lw_test::WriteFile(path, "\xEF\xBB\xBF[Settings]\r\niQuickUseHotkey=57\r\n");
  EXPECT_EQ(ProfileReadInt("Settings", "iQuickUseHotkey", 0, path.c_str()), 57u);
  EXPECT_TRUE(ProfileWriteString("Settings", "iQuickUseHotkey", "3", path.c_str()));
  EXPECT_EQ(lw_test::ReadFileIfPresent(path), "\xEF\xBB\xBF[Settings]\r\niQuickUseHotkey=3\r\n");

  // A file with nothing but the mark counts as empty: the new section follows the mark directly,
  // with no line break between them.
  lw_test::WriteFile(path, "\xEF\xBB\xBF");
  EXPECT_TRUE(ProfileWriteString("S", "k", "v", path.c_str()));
  EXPECT_EQ(lw_test::ReadFileIfPresent(path), "\xEF\xBB\xBF[S]\r\nk=v\r\n");
}

// Only the first section of a name counts, for reads and writes alike, so
// what a write stores is what the next read finds.
TEST_F(Profile, FirstOfDuplicateSectionsCounts) {
  std::string path = files_.File("a.ini");
  // "[s]" is the same name as "[S]" because case does not count. Its b=2 is out of reach, so
  // reading b gives the default 9.
  lw_test::WriteFile(path, "[S]\r\na=1\r\n[T]\r\n[s]\r\nb=2\r\n");
  EXPECT_EQ(ProfileReadInt("S", "a", 0, path.c_str()), 1u);
  EXPECT_EQ(ProfileReadInt("S", "b", 9, path.c_str()), 9u);
  // The new key goes to the end of the first [S], ahead of [T], and the b=2 in the later section
  // is not changed.
  EXPECT_TRUE(ProfileWriteString("S", "b", "3", path.c_str()));
  EXPECT_EQ(lw_test::ReadFileIfPresent(path), "[S]\r\na=1\r\nb=3\r\n[T]\r\n[s]\r\nb=2\r\n");
  EXPECT_EQ(ProfileReadInt("S", "b", 9, path.c_str()), 3u);
}

// The address cache: one line per entry written as resolution proceeds, and
// a warm start rewriting every line with the value it read leaves the file
// as it was, other runtime versions' sections included.
TEST_F(Profile, CacheFileRoundTrip) {
  std::string path = files_.File("Lanternwick.mem");
  const std::string older = "[00010002]\r\nTESForm::GetWeight=0x00111111\r\n";
  lw_test::WriteFile(path, older);
  // 0xFFFFF000 does not fit a signed 32-bit integer, so it shows that values are read back as
  // unsigned.
  const struct {
    const char* key;
    const char* text;
    std::uint32_t value;
  } entries[] = {
      {"TESForm::GetWeight", "0x01B0EA30", 0x01B0EA30u},
      {"g_player", "0x05A1F2E8", 0x05A1F2E8u},
      {"SIG_5D0D9519F9B1864D", "0xFFFFF000", 0xFFFFF000u},
      {"LookupREFRByHandle", "0x00000010", 0x10u},
  };
  for (const auto& e : entries)
    ASSERT_TRUE(ProfileWriteString("0001000A", e.key, e.text, path.c_str()));
  std::optional<std::string> cold = lw_test::ReadFileIfPresent(path);
  ASSERT_TRUE(cold.has_value());
  // The new section is appended: the older one stays at the front, byte for byte.
  EXPECT_EQ(cold->substr(0, older.size()), older);

  for (const auto& e : entries) {
    SCOPED_TRACE(e.key);
    EXPECT_EQ(ProfileReadInt("0001000A", e.key, 0, path.c_str()), e.value);
    ASSERT_TRUE(ProfileWriteString("0001000A", e.key, e.text, path.c_str()));
  }
  // Comparing whole files also catches a rewrite that moved a line or added it a second time.
  EXPECT_EQ(lw_test::ReadFileIfPresent(path), cold);
  EXPECT_EQ(ProfileReadInt("00010002", "TESForm::GetWeight", 0, path.c_str()), 0x00111111u);
}

TEST_F(Profile, DeletingWhatIsMissingLeavesTheFileAlone) {
  std::string path = files_.File("a.ini");
  // There is no line break at the end, so a deletion that finds nothing but still rewrites the
  // file in tidied form would show.
  const std::string before = "[S]\r\nk=1";
  lw_test::WriteFile(path, before);
  EXPECT_TRUE(ProfileWriteString("S", "j", nullptr, path.c_str()));
  EXPECT_TRUE(ProfileWriteString("T", nullptr, nullptr, path.c_str()));
  EXPECT_EQ(lw_test::ReadFileIfPresent(path), before);
  std::string none = files_.File("none.ini");
  // Deleting from a file that does not exist succeeds, and must not create it.
  EXPECT_TRUE(ProfileWriteString("S", "k", nullptr, none.c_str()));
  EXPECT_FALSE(lw_test::ReadFileIfPresent(none).has_value());
}

}  // namespace

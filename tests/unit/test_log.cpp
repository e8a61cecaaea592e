/*
 * Runs the lw log and the assertion reports against real files in a temporary folder and against
 * captured standard output. The log is process-wide state reached through free functions, so the
 * fixture closes it and rebuilds the folder around each test. A typical test opens the log at the
 * base path, captures output, sends messages, ends the capture and closes the log before it reads
 * the file back. The assertion tests use no folder and look at the printed text or at how a child
 * process ends.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "log/log.h"
#include "platform/platform.h"
#include "test_files.h"

namespace {
namespace fs = std::filesystem;

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lw::LogClose();
    dir_ = fs::temp_directory_path() /
           ("lw-log-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The path is the same each time SetUp runs within one test, so leftovers must go before the
    // folder is made again.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    base_ = (dir_ / "Lanternwick.log").string();
  }
  void TearDown() override {
    lw::LogClose();
    // Clearing the vector runs fclose on each blocked file. That has to come before the folder is
    // removed, because Windows won't delete a file that is open.
    blockers_.clear();
    fs::remove_all(dir_);
  }
  // Another process holding the file open for writing.
  void Block(const std::string& suffix) {
    std::FILE* f = lw::platform::OpenExclusiveForWrite((base_ + suffix).c_str());
    // A fatal failure here returns from Block only; the calling test carries on.
    ASSERT_NE(f, nullptr);
    blockers_.emplace_back(f, &std::fclose);
  }

  fs::path dir_;
  std::string base_;
  std::vector<std::unique_ptr<std::FILE, int (*)(std::FILE*)>> blockers_;
};

TEST_F(LogTest, BlockedNamesPushTheLogToTheNextFreeNumber) {
  struct Case {
    // Suffixes of the names held open before the log opens. The base name is tried first, then 0
    // to 4: with "", 0, 1 and 2 held, the log lands in 3, and with all six held it stays closed.
    std::vector<std::string> blocked;
    std::string expected;  // suffix of the file that receives the log; "-" for none
  } cases[] = {
      {{}, ""},
      {{""}, "0"},
      {{"", "0", "1", "2"}, "3"},
      {{"", "0", "1", "2", "3"}, "4"},
      {{"", "0", "1", "2", "3", "4"}, "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // The fixture's own steps are rerun by hand so that each case gets an empty folder and no
    // blockers from the case before.
    TearDown();
    SetUp();
    for (const std::string& s : c.blocked) Block(s);
    lw::LogOpen(base_.c_str());
    EXPECT_EQ(lw::LogIsOpen(), c.expected != "-");
    testing::internal::CaptureStdout();
    lw::LogMessage("hello %d", 42);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "hello 42\n");
    lw::LogClose();
    if (c.expected != "-") {
      EXPECT_EQ(lw_test::ReadFile(base_ + c.expected), "hello 42\n");
    }
    // Losing a name must not cost its holder anything: the blocked files are still empty.
    for (const std::string& s : c.blocked) EXPECT_EQ(lw_test::ReadFile(base_ + s), "") << s;
  }
}

TEST_F(LogTest, AFolderOfTheLogsNameCountsAsBlocked) {
  fs::create_directories(base_);
  lw::LogOpen(base_.c_str());
  lw::LogMessage("x");
  lw::LogClose();
  EXPECT_EQ(lw_test::ReadFile(base_ + "0"), "x\n");
}

TEST_F(LogTest, EveryMessageGetsOneLineBreakAndAPreviousRunIsTruncated) {
  lw_test::WriteFile(base_, "old run\n");
  lw::LogOpen(base_.c_str());
  testing::internal::CaptureStdout();
  lw::LogMessage("first");
  lw::LogMessage("ends with a break\n");
  // The break is added whatever the text ends with. The second message therefore yields two breaks
  // and this empty one a third, which gives the three in a row expected below.
  lw::LogMessage("%s", "");
  std::string out = testing::internal::GetCapturedStdout();
  lw::LogClose();
  EXPECT_EQ(lw_test::ReadFile(base_), "first\nends with a break\n\n\n");
  EXPECT_EQ(out, "first\nends with a break\n\n\n");
}

TEST_F(LogTest, MessagesBeforeOpenReachOnlyStandardOutput) {
  testing::internal::CaptureStdout();
  lw::LogMessage("early");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "early\n");
  lw::LogOpen(base_.c_str());
  lw::LogClose();
  EXPECT_EQ(lw_test::ReadFile(base_), "");
}

TEST_F(LogTest, AMessageLongerThanTheBufferIsCut) {
  lw::LogOpen(base_.c_str());
  std::string huge(20000, 'a');
  testing::internal::CaptureStdout();
  lw::LogMessage("%s", huge.c_str());
  std::string out = testing::internal::GetCapturedStdout();
  lw::LogClose();
  // The text is cut to one character less than the buffer size, and the line break still follows
  // the cut text.
  EXPECT_EQ(out, std::string(lw::kLogBufferSize - 1, 'a') + "\n");
  EXPECT_EQ(lw_test::ReadFile(base_), out);
}

TEST_F(LogTest, LinesFromSeveralThreadsStayWhole) {
  lw::LogOpen(base_.c_str());
  testing::internal::CaptureStdout();
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) lw::LogMessage("thread %d line %03d %s", t, i, "payload");
    });
  for (auto& thread : threads) thread.join();
  testing::internal::GetCapturedStdout();
  lw::LogClose();
  std::istringstream in(lw_test::ReadFile(base_));
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    ++count;
    int t = -1, i = -1;
    char payload[16] = {};
    // The width 15 leaves room for the terminating null in payload. Two lines run together would
    // give a payload such as "payloadthread" and fail the comparison.
    ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d %15s", &t, &i, payload), 3) << line;
    EXPECT_STREQ(payload, "payload");
  }
  EXPECT_EQ(count, 8 * 200);
}

TEST(AssertionReport, CodeFormsFollowTheUpperHalf) {
  // A code whose upper 32 bits are zero prints as 8 hex digits and a signed 32-bit decimal, so
  // 0xFFFFFFFF gives -1. Otherwise the hex field is 16 wide and padded with blanks: 0x100000000
  // has 9 digits and gets 7 blanks in front.
  struct Case {
    std::int64_t code;
    const char* expected;
  } cases[] = {
      {5, "Assertion failed in m.cpp (12): cond (code = 00000005 (5))"},
      {0xFFFFFFFF, "Assertion failed in m.cpp (12): cond (code = FFFFFFFF (-1))"},
      {static_cast<std::int32_t>(0x80004005u),
       "Assertion failed in m.cpp (12): cond (code = FFFFFFFF80004005 (-2147467259))"},
      {0x100000000ll,
       "Assertion failed in m.cpp (12): cond (code =        100000000 (4294967296))"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    lw::ReportAssertionWithCode("m.cpp", 12, "cond", c.code);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(c.expected) + "\n");
  }
  testing::internal::CaptureStdout();
  lw::ReportAssertion("m.cpp", 7, "m_base");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Assertion failed in m.cpp (7): m_base\n");
}

TEST(AssertionReportDeathTest, EndsTheProcess) {
  // EXPECT_EXIT runs the call in a child process, so the test itself survives. The empty pattern
  // accepts whatever the child writes to standard error.
  EXPECT_EXIT(lw::AssertionFailed("m.cpp", 3, "result"), ::testing::ExitedWithCode(3), "");
  EXPECT_EXIT(lw::AssertionFailedWithCode("m.cpp", 3, "x", 5), ::testing::ExitedWithCode(3), "");
}

}  // namespace

namespace {

// A log file whose writes fail (the disk is full): every message still
// reaches standard output whole, and the log goes on.
TEST_F(LogTest, AWriteErrorLosesNothingOnStandardOutput) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  // This device opens normally and fails writes with "no space left", so the log counts as open
  // while nothing can be stored.
  lw::LogOpen("/dev/full");
  ASSERT_TRUE(lw::LogIsOpen());
  testing::internal::CaptureStdout();
  lw::LogMessage("first after the disk filled up");
  lw::LogMessage("second: %d", 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "first after the disk filled up\nsecond: 2\n");
  lw::LogClose();
}

}  // namespace

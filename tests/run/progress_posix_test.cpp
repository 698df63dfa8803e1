// The progress line as it reaches standard error, seen through a pipe put
// in place of the process's own descriptor 2.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "common/failure.h"
#include "pipe_capture.h"
#include "run/driver.h"
#include "console/line.h"
#include "console/stream.h"
#include "run/progress.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace rak::run {
namespace {

using namespace std::string_literals;

RecordVerdict ended(RecordOutcome outcome) {
  RecordVerdict verdict;
  verdict.outcome = outcome;
  return verdict;
}

// ---- what reaches standard error

// Standard error on a pipe for the test's length. The drawing is told it is
// on a terminal; the pipe shows every byte it writes.
class StandardErrorTest : public support::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    pipe_ = testing::openPipe();
    savedError_ = ::dup(STDERR_FILENO);
    ASSERT_GE(savedError_, 0);
    ASSERT_EQ(::dup2(pipe_.writeEnd, STDERR_FILENO), STDERR_FILENO);
  }
  void TearDown() override {
    ::dup2(savedError_, STDERR_FILENO);
    ::close(savedError_);
    testing::closePipe(pipe_);
    TempFolderTest::TearDown();
  }

  std::string written() { return testing::drain(pipe_); }

  testing::Pipe pipe_;
  int savedError_ = -1;
};

const std::string kClear = "\r\x1b[K";

TEST_F(StandardErrorTest, TheLineIsDrawnInPlaceAndClearedOnce) {
  Progress progress = startProgress(true);
  progress.recordsListed = 2;
  showRecordStarting(progress, "a\x1b.dat");
  const std::string line = written();
  EXPECT_TRUE(line.starts_with("\r0/2 records | 0% | 0 converted, 0 skipped | 0 B read | ")) << line;
  EXPECT_TRUE(line.ends_with(" | a\\x1b.dat\x1b[K")) << line;
  // The next record follows within the interval: no redraw.
  countRecord(progress, ended(RecordOutcome::Converted));
  showRecordStarting(progress, "b.dat");
  EXPECT_EQ(written(), "");
  console::clearProgressLine();
  console::clearProgressLine();
  EXPECT_EQ(written(), kClear);
}

TEST_F(StandardErrorTest, TheSummaryEndsTheLine) {
  Progress progress = startProgress(true);
  showRecordStarting(progress, "a.dat");
  written();
  showSummary(progress, "out", "out\\errorlog.txt", LogResult::NotWritten);
  const std::string summary = written();
  EXPECT_TRUE(summary.starts_with("\rrakconv: 0 converted, 0 skipped, 0 warnings; output out; "))
      << summary;
  EXPECT_TRUE(summary.ends_with("/s\x1b[K\n")) << summary;
  console::clearProgressLine();  // the summary stays
  EXPECT_EQ(written(), "");
}

TEST_F(StandardErrorTest, OffATerminalNothingIsWritten) {
  Progress progress = startProgress(false);
  showRecordStarting(progress, "a.dat");
  console::clearProgressLine();
  showSummary(progress, "out", "out\\errorlog.txt", LogResult::Written);
  EXPECT_EQ(written(), "");
}

// Paths as Linux writes them, and an older log named with its date only when
// nothing was logged.
TEST_F(StandardErrorTest, TheSummaryWritesPathsAsThePlatformDoesAndNamesAnOlderLog) {
  EXPECT_EQ(platformPath(".\\out\\errorlog.txt"), "./out/errorlog.txt");
  EXPECT_EQ(sameFileKey("out\\A.png"), "out\\A.png");  // names differ in case: two files
  std::filesystem::create_directories("out");
  support::writeFile("out/errorlog.txt", "EROOR: [a] RAK File Open Error\r\n");
  std::filesystem::last_write_time(
      "out/errorlog.txt", std::filesystem::file_time_type::clock::from_sys(
                              std::chrono::sys_seconds{std::chrono::sys_days{std::chrono::June / 1 / 2024}} + std::chrono::hours(10)));
  Progress progress = startProgress(true);
  showSummary(progress, ".\\out", ".\\out\\errorlog.txt", LogResult::NothingLogged);
  const std::string older = written();
  EXPECT_TRUE(older.starts_with("\rrakconv: 0 converted, 0 skipped, 0 warnings; output ./out; ")) << older;
  EXPECT_TRUE(older.ends_with("\rrakconv: nothing was logged; the older ./out/errorlog.txt of "
                              "2024-06-01 10:00 UTC was left as it was\x1b[K\n"))
      << older;
  for (const LogResult other : {LogResult::Written, LogResult::NotWritten}) {
    showSummary(progress, ".\\out", ".\\out\\errorlog.txt", other);
    const std::string summary = written();
    EXPECT_EQ(summary.find("older"), std::string::npos) << summary;
    EXPECT_EQ(summary.find("log ./out/errorlog.txt") != std::string::npos,
              other == LogResult::Written) << summary;
  }
  std::filesystem::remove("out/errorlog.txt");
  showSummary(progress, ".\\out", ".\\out\\errorlog.txt", LogResult::NothingLogged);
  EXPECT_EQ(written().find("older"), std::string::npos);
}

// Console messages and the line share one terminal: the console flushes at
// each line feed there, as it does on a real one.
class RunOnTerminalTest : public StandardErrorTest {
 protected:
  void SetUp() override {
    StandardErrorTest::SetUp();
    console::openConsole(*console_, pipe_.writeEnd);
    console_->flushAtEachLineFeed = true;
    support::writeFile("setting.txt", "outbase=out\r\n");
    support::writeFile("a.dat", "abcdURL=u/f.png\r\nReferer=a/b\r\nbody");
  }
  std::unique_ptr<console::ConsoleStream> console_ = std::make_unique<console::ConsoleStream>();
};

TEST_F(RunOnTerminalTest, AConsoleMessageStartsOnACleanLine) {
  support::writeFile("target.txt", "a.dat\r\n");
  std::filesystem::create_directories("out/errorlog.txt");  // the log cannot be created
  runConversion(*console_, true);
  const std::string bytes = written();
  const std::string message = kClear + "LOG File Create Error: out\\errorlog.txt\r\r\n\r\n";
  const std::size_t at = bytes.find(message);
  ASSERT_NE(at, std::string::npos) << bytes;
  EXPECT_TRUE(bytes.starts_with("\r0/1 records | ")) << bytes;
  EXPECT_EQ(bytes.substr(0, at).find('\n'), std::string::npos) << bytes;
  EXPECT_TRUE(bytes.substr(at + message.size())
                  .starts_with("\rrakconv: 1 converted, 0 skipped, 2 warnings; output out; "))
      << bytes;
}

// Two records of one output name: the summary says one file was replaced.
TEST_F(RunOnTerminalTest, CountsTheFilesALaterRecordReplaced) {
  support::writeFile("b.dat", "abcdURL=u/f.png\r\nReferer=a/b\r\nother body");
  support::writeFile("target.txt", "a.dat\r\nb.dat\r\na.dat\r\n");
  runConversion(*console_, true);
  const std::string bytes = written();
  EXPECT_TRUE(bytes.ends_with("\rrakconv: 2 converted files were replaced by a later record of "
                              "the same name\x1b[K\n"))
      << bytes;
  support::writeFile("target.txt", "a.dat\r\n");
  runConversion(*console_, true);
  EXPECT_EQ(written().find("replaced"), std::string::npos);
}

TEST_F(RunOnTerminalTest, AFailureLeavesTheLineCleared) {
  support::writeFile("target.txt", "a.dat\r\nmissing.dat\r\n");
  EXPECT_THROW(runConversion(*console_, true), Exception);
  const std::string bytes = written();
  EXPECT_TRUE(bytes.starts_with("\r0/2 records | ")) << bytes;
  EXPECT_TRUE(bytes.ends_with("\x1b[K" + kClear)) << bytes;
}

}  // namespace
}  // namespace rak::run

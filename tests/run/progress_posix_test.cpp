// The progress line as it reaches standard error, seen through a pipe put
// in place of the process's own descriptor 2.
#include <gtest/gtest.h>
#include <unistd.h>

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
  EXPECT_TRUE(line.starts_with("\r0/2 records | 0 B read | 0 converted, 0 skipped | ")) << line;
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
  showSummary(progress, "out", "");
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
  showSummary(progress, "out", "out\\errorlog.txt");
  EXPECT_EQ(written(), "");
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

TEST_F(RunOnTerminalTest, AFailureLeavesTheLineCleared) {
  support::writeFile("target.txt", "a.dat\r\nmissing.dat\r\n");
  EXPECT_THROW(runConversion(*console_, true), Exception);
  const std::string bytes = written();
  EXPECT_TRUE(bytes.starts_with("\r0/2 records | ")) << bytes;
  EXPECT_TRUE(bytes.ends_with("\x1b[K" + kClear)) << bytes;
}

}  // namespace
}  // namespace rak::run

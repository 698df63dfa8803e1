#include "run/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "common/failure.h"
#include "pipe_capture.h"

namespace rak::run {
namespace {

using testing::drain;

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pipe_ = testing::openPipe();
    openConsole(*console_, pipe_.writeEnd);
  }
  void TearDown() override { testing::closePipe(pipe_); }

  testing::Pipe pipe_;
  std::unique_ptr<ConsoleStream> console_ = std::make_unique<ConsoleStream>();
};

TEST_F(ConsoleTest, WritesEveryLineFeedAsCrLf) {
  struct Case {
    std::string text;
    std::string bytes;
  };
  const Case cases[] = {
      {"Exception occured at mkdirRecurse\n", "Exception occured at mkdirRecurse\r\n"},
      {"LOG File Create Error: .\\out\\errorlog.txt\r\n\n",
       "LOG File Create Error: .\\out\\errorlog.txt\r\r\n\r\n"},
      {"\n\n", "\r\n\r\n"},
      {"no line feed", "no line feed"},
      {std::string("a\0b\rc", 5), std::string("a\0b\rc", 5)},
  };
  for (const Case& c : cases) {
    consoleWrite(*console_, c.text);
    consoleFlush(*console_);
    EXPECT_EQ(drain(pipe_), c.bytes);
  }
}

TEST_F(ConsoleTest, APipeIsNoTerminal) { EXPECT_FALSE(console_->flushAtEachLineFeed); }

TEST_F(ConsoleTest, CollectsUntilTheBufferIsFull) {
  consoleWrite(*console_, "line\n");
  EXPECT_EQ(drain(pipe_), "");
  consoleWrite(*console_, std::string(kConsoleBufferSize - 7, 'x'));
  EXPECT_EQ(drain(pipe_), "");
  consoleWrite(*console_, "y");
  EXPECT_EQ(drain(pipe_).size(), kConsoleBufferSize);
  consoleWrite(*console_, "z");
  consoleFlush(*console_);
  EXPECT_EQ(drain(pipe_), "z");
}

TEST_F(ConsoleTest, ALineFeedAtTheBoundaryKeepsItsCarriageReturn) {
  consoleWrite(*console_, std::string(kConsoleBufferSize - 1, 'x') + "\nend");
  const std::string flushed = drain(pipe_);
  ASSERT_EQ(flushed.size(), kConsoleBufferSize);
  EXPECT_EQ(flushed.back(), '\r');
  consoleFlush(*console_);
  EXPECT_EQ(drain(pipe_), "\nend");
}

TEST_F(ConsoleTest, OnATerminalEachLineFeedFlushes) {
  console_->flushAtEachLineFeed = true;
  consoleWrite(*console_, "one\ntwo");
  EXPECT_EQ(drain(pipe_), "one\r\n");
  consoleWrite(*console_, "\n");
  EXPECT_EQ(drain(pipe_), "two\r\n");
}

TEST(ConsoleTerminalTest, IsSeenWhenOpened) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) GTEST_SKIP() << "no pseudo-terminal here";
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  auto console = std::make_unique<ConsoleStream>();
  openConsole(*console, terminal);
  EXPECT_TRUE(console->flushAtEachLineFeed);
  ::close(terminal);
  ::close(master);
}

// A flush that cannot write raises, and the bytes it held are dropped.
TEST(ConsoleFailureTest, AWriteErrorRaisesEnforcementFailed) {
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  int closedEnds[2];
  ASSERT_EQ(::pipe(closedEnds), 0);
  ::close(closedEnds[0]);
  ::close(closedEnds[1]);
  for (int fd : {full, closedEnds[1]}) {
    auto console = std::make_unique<ConsoleStream>();
    openConsole(*console, fd);
    consoleWrite(*console, "message\n");
    try {
      consoleFlush(*console);
      ADD_FAILURE() << "no failure on fd " << fd;
    } catch (const Exception& failure) {
      EXPECT_TRUE(failure.message().ends_with("Enforcement failed")) << failure.message();
    }
    EXPECT_EQ(console->length, 0u);
  }
  ::close(full);
}

TEST(ConsoleFailureTest, AFlushWithinAWriteRaises) {
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  auto console = std::make_unique<ConsoleStream>();
  openConsole(*console, full);
  console->flushAtEachLineFeed = true;
  EXPECT_THROW(consoleWrite(*console, "LOG File Create Error: x\r\n\n"), Exception);
  ::close(full);
}

// The standard console is written out at exit, after whatever was written
// straight to the descriptor before.
TEST(StandardConsoleTest, IsWrittenOutAtExit) {
  const testing::ChildOutcome outcome = testing::runInChild([] {
    consoleWrite(standardConsole(), "Exception occured at mkdirRecurse\n");
    [[maybe_unused]] ssize_t ignored = ::write(STDOUT_FILENO, "direct\n", 7);
  });
  EXPECT_TRUE(outcome.exited);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.output, "direct\nException occured at mkdirRecurse\r\n");
}

}  // namespace
}  // namespace rak::run

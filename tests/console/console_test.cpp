#include "console/stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/failure.h"
#include "pipe_capture.h"
#include "support/expect_throw.h"

namespace rak::console {
namespace {

namespace pipes = run::testing;
using pipes::drain;

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pipe_ = pipes::openPipe();
    openConsole(*console_, pipe_.writeEnd);
  }
  void TearDown() override { pipes::closePipe(pipe_); }

  pipes::Pipe pipe_;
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
      {"\r\r\n\x1a\xff", "\r\r\r\n\x1a\xff"},
  };
  for (const Case& c : cases) {
    consoleWrite(*console_, c.text);
    consoleFlush(*console_);
    EXPECT_EQ(drain(pipe_), c.bytes);
  }
}

TEST_F(ConsoleTest, APipeIsNoCharacterDevice) {
  EXPECT_FALSE(console_->flushAtEachLineFeed);
}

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

TEST_F(ConsoleTest, OnACharacterDeviceEachLineFeedFlushes) {
  console_->flushAtEachLineFeed = true;
  consoleWrite(*console_, "one\ntwo");
  EXPECT_EQ(drain(pipe_), "one\r\n");
  consoleWrite(*console_, "\n");
  EXPECT_EQ(drain(pipe_), "two\r\n");
}

// A flush that cannot write raises, and the bytes it held are dropped.
TEST(ConsoleFailureTest, AWriteIntoAPipeWithoutReaderRaises) {
  // From here on a pipe without reader is a failed write, not a signal.
  static_cast<void>(standardOutputDevice());
  const DeviceHandle noReader = pipes::openPipeWithoutReader();
  auto console = std::make_unique<ConsoleStream>();
  openConsole(*console, noReader);
  consoleWrite(*console, "message\n");
  if (const auto failure = support::expectThrow<Exception>([&] { consoleFlush(*console); })) {
    EXPECT_TRUE(failure->message().ends_with("Enforcement failed")) << failure->message();
  }
  EXPECT_EQ(console->length, 0u);
  consoleFlush(*console);  // nothing left to write: no failure
  pipes::closeDevice(noReader);
}

TEST(ConsoleFailureTest, AFlushWithinAWriteRaises) {
  static_cast<void>(standardOutputDevice());
  const DeviceHandle noReader = pipes::openPipeWithoutReader();
  auto console = std::make_unique<ConsoleStream>();
  openConsole(*console, noReader);
  console->flushAtEachLineFeed = true;
  EXPECT_THROW(consoleWrite(*console, "LOG File Create Error: x\r\n\n"), Exception);
  pipes::closeDevice(noReader);
}

}  // namespace
}  // namespace rak::console

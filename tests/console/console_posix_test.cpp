// The console over POSIX devices: which count as character devices, /dev/full,
// and the standard console at process exit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "child_process_posix.h"
#include "common/failure.h"
#include "console/stream.h"
#include "support/expect_throw.h"
#include "support/temp_folder.h"

namespace rak::console {
namespace {

// A pseudo-terminal's far end, or -1 when the machine has none.
int openTerminal(int& master) {
  master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return -1;
  return ::open(::ptsname(master), O_RDWR | O_NOCTTY);
}

TEST(ConsoleDeviceTest, CharacterDevicesFlushAtEachLineFeed) {
  struct Case {
    const char* name;
    bool characterDevice;
  };
  const std::filesystem::path folder = support::makeFreshFolder("rak-console-");
  const std::string regular = (folder / "file").string();
  const Case cases[] = {
      {"/dev/null", true},
      {"/dev/full", true},
      {regular.c_str(), false},
  };
  for (const Case& c : cases) {
    const int fd = ::open(c.name, O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0) << c.name;
    auto console = std::make_unique<ConsoleStream>();
    openConsole(*console, fd);
    EXPECT_EQ(console->flushAtEachLineFeed, c.characterDevice) << c.name;
    ::close(fd);
  }
  std::filesystem::remove_all(folder);
}

TEST(ConsoleDeviceTest, ATerminalIsACharacterDevice) {
  int master = -1;
  const int terminal = openTerminal(master);
  if (terminal < 0) GTEST_SKIP() << "no pseudo-terminal here";
  auto console = std::make_unique<ConsoleStream>();
  openConsole(*console, terminal);
  EXPECT_TRUE(console->flushAtEachLineFeed);
  ::close(terminal);
  ::close(master);
}

TEST(ConsoleDeviceTest, AClosedDescriptorIsNoCharacterDevice) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  ::close(ends[1]);
  EXPECT_FALSE(isCharacterDevice(ends[1]));
  // And writing to it fails.
  auto console = std::make_unique<ConsoleStream>();
  openConsole(*console, ends[1]);
  consoleWrite(*console, "message");
  EXPECT_THROW(consoleFlush(*console), Exception);
}

// /dev/full is a character device: the print that ends a line already meets
// the write error, so the message raises where it is printed.
TEST(ConsoleDeviceTest, AMessageOnAFullDeviceRaisesWhereItIsPrinted) {
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  auto console = std::make_unique<ConsoleStream>();
  openConsole(*console, full);
  consoleWrite(*console, "Exception occured at mkdirRecurse");
  if (const auto failure =
          support::expectThrow<Exception>([&] { consoleWrite(*console, "\n"); })) {
    EXPECT_EQ(failure->message(), "Enforcement failed");
  }
  EXPECT_EQ(console->length, 0u);
  ::close(full);
}

// The standard console is written out at exit, after whatever was written
// straight to the descriptor before.
TEST(StandardConsoleTest, IsWrittenOutAtExit) {
  const run::testing::ChildOutcome outcome = run::testing::runInChild([] {
    consoleWrite(standardConsole(), "Exception occured at mkdirRecurse\n");
    [[maybe_unused]] ssize_t ignored = ::write(STDOUT_FILENO, "direct\n", 7);
  });
  EXPECT_TRUE(outcome.exited);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.output, "direct\nException occured at mkdirRecurse\r\n");
}

// A pipe whose reader has gone: the message held until exit cannot be
// written, and the process still ends as it would have, not by SIGPIPE.
TEST(StandardConsoleTest, APipeWithoutReaderDoesNotEndTheProcess) {
  const run::testing::ChildOutcome atExit = run::testing::runInChild(
      [] { consoleWrite(standardConsole(), "Exception occured at mkdirRecurse\n"); },
      run::testing::ChildOutput::ClosedPipe);
  EXPECT_TRUE(atExit.exited) << "ended by signal " << atExit.status;
  EXPECT_EQ(atExit.status, 0);

  const run::testing::ChildOutcome inAPrint = run::testing::runInChild(
      [] {
        try {
          consoleWrite(standardConsole(), std::string(kConsoleBufferSize, 'x'));
        } catch (const Exception&) {
          std::exit(3);
        }
      },
      run::testing::ChildOutput::ClosedPipe);
  EXPECT_TRUE(inAPrint.exited) << "ended by signal " << inAPrint.status;
  EXPECT_EQ(inAPrint.status, 3);
}

}  // namespace
}  // namespace rak::console

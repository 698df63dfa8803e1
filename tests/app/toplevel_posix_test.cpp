// What ends a process, seen from a child: the failure report before the
// console's held bytes, a pipe without reader, and the fault handler.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unistd.h>

#include "app/toplevel.h"
#include "child_process_posix.h"
#include "fs/failures.h"
#include "console/stream.h"
#include "run/progress.h"

namespace rak::app {
namespace {

// The report comes first; console messages still buffered follow at exit.
TEST(RunReportingFailuresTest, ReportsThenExitsWithStatusOne) {
  const run::testing::ChildOutcome outcome = run::testing::runInChild([] {
    const int status = runReportingFailures([] {
      console::consoleWrite(console::standardConsole(), "Exception occured at mkdirRecurse\n");
      throw fs::FileException("Cannot open file to read: ./target.txt: No such file", 2);
    });
    std::exit(status);
  });
  EXPECT_TRUE(outcome.exited);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.output,
            "rak::fs::FileException: Cannot open file to read: ./target.txt: No such file\n"
            "Exception occured at mkdirRecurse\r\n");
}

// A pipe without reader: the report and the held message are lost, and the
// exit status is still the run's, not the end by SIGPIPE.
TEST(RunReportingFailuresTest, APipeWithoutReaderKeepsTheExitStatus) {
  struct Case {
    const char* name;
    bool fails;
    int status;
  };
  for (const Case& c : {Case{"complete run", false, 0}, Case{"failure report", true, 1}}) {
    const run::testing::ChildOutcome outcome = run::testing::runInChild(
        [&c] {
          std::exit(runReportingFailures([&c] {
            console::consoleWrite(console::standardConsole(), "Exception occured at mkdirRecurse\n");
            if (c.fails) throw fs::FileException("Cannot open file to read: ./target.txt", 2);
          }));
        },
        run::testing::ChildOutput::ClosedPipe);
    EXPECT_TRUE(outcome.exited) << c.name << ": ended by signal " << outcome.status;
    EXPECT_EQ(outcome.status, c.status) << c.name;
  }
}

// ---- processor faults

volatile bool stopRecursion = false;
// Kept in a variable so that the compiler cannot see the access is invalid.
volatile std::uintptr_t invalidAddress = 16;

int recurseWithoutEnd(int depth) {
  if (stopRecursion) return 0;
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  return recurseWithoutEnd(depth + 1) + frame[0];
}

struct FaultCase {
  std::string name;
  std::function<void()> fault;
  std::string report;
};

class FaultHandlerTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultHandlerTest, ReportsTheFaultAndExitsWithStatusOne) {
  const run::testing::ChildOutcome outcome = run::testing::runInChild([] {
    installFaultHandler();
    console::consoleWrite(console::standardConsole(), "held\n");
    GetParam().fault();
  });
  EXPECT_TRUE(outcome.exited) << "ended by signal " << outcome.status;
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.output, GetParam().report + "\nheld\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Signals, FaultHandlerTest,
    ::testing::Values(
        FaultCase{"Segv", [] { ::raise(SIGSEGV); }, "rak::FaultError: Access Violation"},
        FaultCase{"Bus", [] { ::raise(SIGBUS); }, "rak::FaultError: Access Violation"},
        FaultCase{"Ill", [] { ::raise(SIGILL); }, "rak::FaultError: Illegal Instruction"},
        FaultCase{"Fpe", [] { ::raise(SIGFPE); }, "rak::FaultError: Arithmetic Fault"},
        FaultCase{"InvalidAccess",
                  [] { *reinterpret_cast<volatile int*>(invalidAddress) = 1; },
                  "rak::FaultError: Access Violation"},
        FaultCase{"StackOverflow", [] { recurseWithoutEnd(0); },
                  "rak::FaultError: Stack Overflow"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// A fault while a progress line is on the terminal: the line is erased, so
// that the report stands on a clean line.
TEST(FaultHandlerProgressTest, ClearsTheProgressLineFirst) {
  int standardError[2];
  ASSERT_EQ(::pipe(standardError), 0);
  const run::testing::ChildOutcome outcome = run::testing::runInChild([&standardError] {
    ::dup2(standardError[1], STDERR_FILENO);
    installFaultHandler();
    run::Progress progress = run::startProgress(true);
    run::showRecordStarting(progress, "a.dat");
    ::raise(SIGSEGV);
  });
  ::close(standardError[1]);
  std::string written;
  char block[4096];
  for (ssize_t count; (count = ::read(standardError[0], block, sizeof block)) > 0;) {
    written.append(block, static_cast<std::size_t>(count));
  }
  ::close(standardError[0]);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.output, "rak::FaultError: Access Violation\n");
  EXPECT_TRUE(written.starts_with("\r0/0 records | ")) << written;
  EXPECT_TRUE(written.ends_with(" | a.dat\x1b[K\r\x1b[K")) << written;
}

// The fault's report into a pipe without reader: still status 1.
TEST(FaultHandlerOutputTest, APipeWithoutReaderKeepsTheExitStatus) {
  const run::testing::ChildOutcome outcome = run::testing::runInChild(
      [] {
        installFaultHandler();
        console::consoleWrite(console::standardConsole(), "held\n");
        ::raise(SIGSEGV);
      },
      run::testing::ChildOutput::ClosedPipe);
  EXPECT_TRUE(outcome.exited) << "ended by signal " << outcome.status;
  EXPECT_EQ(outcome.status, 1);
}

}  // namespace
}  // namespace rak::app

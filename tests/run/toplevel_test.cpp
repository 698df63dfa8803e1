#include "app/toplevel.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/failure.h"
#include "fs/failures.h"
#include "patterns/regexp.h"
#include "pipe_capture.h"
#include "run/console.h"
#include "run/progress.h"

namespace rak::app {
namespace {

struct NotAnException {};

template <typename Failure>
std::exception_ptr failureOf(Failure failure) {
  return std::make_exception_ptr(std::move(failure));
}

TEST(FailureTextTest, NamesTheFailureAndItsMessage) {
  struct Case {
    std::exception_ptr failure;
    std::string text;
  };
  const std::vector<Case> cases = {
      {failureOf(Exception("Enforcement failed")), "rak::Exception: Enforcement failed"},
      {failureOf(fs::FileException(
           "Cannot open file to read: ./target.txt: No such file or directory", 2)),
       "rak::fs::FileException: Cannot open file to read: ./target.txt: No such file or "
       "directory"},
      {failureOf(fs::UtfException(131)), "Invalid UTF sequence: 131"},
      {failureOf(fs::SeekException("unable to move file pointer")),
       "rak::fs::SeekException: unable to move file pointer"},
      {failureOf(patterns::RegExpException("bad")), "rak::patterns::RegExpException: bad"},
      {failureOf(std::runtime_error("went wrong")), "std::runtime_error: went wrong"},
      {failureOf(std::bad_alloc()), "std::bad_alloc: std::bad_alloc"},
      {failureOf(NotAnException{}), "unknown failure: non-standard exception"},
      {failureOf(42), "unknown failure: non-standard exception"},
  };
  for (const Case& c : cases) EXPECT_EQ(failureText(c.failure), c.text);
}

TEST(FailureTextTest, AnErrorTellsWhereItWasRaised) {
  const int line = __LINE__ + 1;
  const std::string text = failureText(failureOf(BoundsError("index 5 outside 0..3")));
  EXPECT_EQ(text, "rak::BoundsError@toplevel_test.cpp(" + std::to_string(line) +
                      "): index 5 outside 0..3");
}

TEST(FailureReportTest, IsTheTextAndOneLineFeed) {
  run::testing::Pipe pipe = run::testing::openPipe();
  writeFailureReport(pipe.writeEnd, "rak::Exception: x");
  EXPECT_EQ(run::testing::drain(pipe), "rak::Exception: x\n");
  run::testing::closePipe(pipe);
}

// The report comes first; console messages still buffered follow at exit.
TEST(RunReportingFailuresTest, ReportsThenExitsWithStatusOne) {
  const run::testing::ChildOutcome outcome = run::testing::runInChild([] {
    const int status = runReportingFailures([] {
      run::consoleWrite(run::standardConsole(), "Exception occured at mkdirRecurse\n");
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

TEST(RunReportingFailuresTest, AReturningRunIsStatusZero) {
  EXPECT_EQ(runReportingFailures([] {}), 0);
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
    run::consoleWrite(run::standardConsole(), "held\n");
    GetParam().fault();
  });
  EXPECT_TRUE(outcome.exited) << "ended by signal " << outcome.status;
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.output, GetParam().report + "\nheld\r\n");
}

// A fault while a progress line is on the terminal: the line is erased, so
// that the report stands on a clean line.
TEST(FaultHandlerProgressTest, ClearsTheProgressLineFirst) {
  run::testing::Pipe standardError = run::testing::openPipe();
  const run::testing::ChildOutcome outcome = run::testing::runInChild([&standardError] {
    ::dup2(standardError.writeEnd, STDERR_FILENO);
    installFaultHandler();
    run::Progress progress = run::startProgress(true);
    run::showRecordStarting(progress, "a.dat");
    ::raise(SIGSEGV);
  });
  ::close(standardError.writeEnd);
  standardError.writeEnd = -1;
  const std::string written = run::testing::drain(standardError);
  run::testing::closePipe(standardError);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.output, "rak::FaultError: Access Violation\n");
  EXPECT_TRUE(written.starts_with("\r0/0 records | ")) << written;
  EXPECT_TRUE(written.ends_with(" | a.dat\x1b[K\r\x1b[K")) << written;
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
                  "rak::FaultError: Access Violation"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

}  // namespace
}  // namespace rak::app

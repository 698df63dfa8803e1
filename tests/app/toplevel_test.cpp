#include "app/toplevel.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/failure.h"
#include "fs/failures.h"
#include "patterns/regexp.h"
#include "pipe_capture.h"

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

TEST(RunReportingFailuresTest, AReturningRunIsStatusZero) {
  EXPECT_EQ(runReportingFailures([] {}), 0);
}

}  // namespace
}  // namespace rak::app

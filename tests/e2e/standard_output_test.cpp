// Standard output that cannot take the bytes: a pipe whose reader has gone,
// and a device on which every write fails; and the null device, which takes
// them all, a line at a time. A console message whose print
// meets the write error ends the run with status 1; bytes that only wait for
// the exit, and the failure report, are lost without changing the status.
#include "harness.h"

namespace rak::e2e {
namespace {

const std::string kBodyA = "bytes of a 0123456789";
// Warned about (no date), so that a log is written.
const std::string kUndated = record(kType + kUrl + kReferer + kBodyA);
const std::string kUndatedLog = "WARNING: [cache\\a.dat] RAK Contains No LastModified\r\n";

// The outcome of each run, whatever the output takes.
RunCase completeRun() {
  return RunCase{
      .given = {settings("rakbase=cache\r\n"), targets("a.dat\r\n"), file("cache/a.dat", kUndated)},
      .made = {converted("out/" + kName, kBodyA, "cache/a.dat"), logFile("out/errorlog.txt", kUndatedLog)},
  };
}

// The mkdir message ("conv\" cannot be made after "conv"), then the record.
RunCase completeRunWithMessage() {
  return RunCase{
      .given = {settings("rakbase=cache\r\noutbase=conv\\\\\r\n"), targets("a.dat\r\n"),
                file("cache/a.dat", kUndated)},
      .made = {converted("conv/" + kName, kBodyA, "cache/a.dat"),
               logFile("conv/errorlog.txt", kUndatedLog)},
  };
}

RunCase failureReport() {
  return RunCase{
      .given = {settings("rakbase=cache\r\n")},
      .made = {madeFolder("out")},
      .exitStatus = 1,
  };
}

RunCase failureReportWithMessage() {
  return RunCase{
      .given = {settings("outbase=conv\\\\\r\n")},
      .made = {madeFolder("conv")},
      .exitStatus = 1,
  };
}

// The log cannot be created (a folder holds its name): its message follows.
RunCase completeRunWithLogMessage() {
  return RunCase{
      .given = {settings("rakbase=cache\r\n"), targets("a.dat\r\n"), file("cache/a.dat", kUndated),
                folder("out/errorlog.txt")},
      .made = {converted("out/" + kName, kBodyA, "cache/a.dat")},
  };
}

RunCase into(RunCase runCase, std::string name, StandardOutput where) {
  runCase.name = std::move(name);
  runCase.stdoutTo = where;
  if (where == StandardOutput::FullDevice) runCase.needs.push_back(Need::FullDevice);
  return runCase;
}

// The message's print meets the write error and ends the run at once: the
// record after it is not converted and no log is written.
RunCase messageEndsTheRun(RunCase runCase, std::vector<Output> made) {
  runCase.made = std::move(made);
  runCase.exitStatus = 1;
  return runCase;
}

const std::vector<RunCase> kStandardOutputCases = {
    into(completeRun(), "PipeWithoutReaderCompleteRun", StandardOutput::PipeWithoutReader),
    into(completeRunWithMessage(), "PipeWithoutReaderMessageHeldToExit", StandardOutput::PipeWithoutReader),
    into(completeRunWithLogMessage(), "PipeWithoutReaderLogMessageHeldToExit",
         StandardOutput::PipeWithoutReader),
    into(failureReport(), "PipeWithoutReaderFailureReport", StandardOutput::PipeWithoutReader),
    into(failureReportWithMessage(), "PipeWithoutReaderFailureReportAndMessage",
         StandardOutput::PipeWithoutReader),

    into(completeRun(), "FullDeviceCompleteRun", StandardOutput::FullDevice),
    into(messageEndsTheRun(completeRunWithMessage(), {madeFolder("conv")}), "FullDeviceMkdirMessageEndsTheRun",
         StandardOutput::FullDevice),
    into(messageEndsTheRun(completeRunWithLogMessage(), {converted("out/" + kName, kBodyA, "cache/a.dat")}),
         "FullDeviceLogMessageEndsTheRun", StandardOutput::FullDevice),
    into(failureReport(), "FullDeviceFailureReport", StandardOutput::FullDevice),

    into(completeRunWithMessage(), "NullDeviceMkdirMessage", StandardOutput::NullDevice),
    into(completeRunWithLogMessage(), "NullDeviceLogMessage", StandardOutput::NullDevice),
    into(failureReportWithMessage(), "NullDeviceFailureReportAndMessage", StandardOutput::NullDevice),
};

INSTANTIATE_TEST_SUITE_P(StandardOutputElsewhere, Conversion, testing::ValuesIn(kStandardOutputCases), caseName);

}  // namespace
}  // namespace rak::e2e

// The fault handler under real processor faults: rakfault, a test-only
// program, installs the converter's handler, holds a console message and
// faults on purpose. Each fault gives its one-line report, then the held
// message, then exit status 1.
#include <filesystem>

#include "harness.h"

namespace rak::e2e {
namespace {

namespace fs = std::filesystem;

struct FaultCase {
  std::string name;
  Fault fault;
};

void PrintTo(const FaultCase& faultCase, std::ostream* out) { *out << faultCase.name; }

// The report line the fault handler gives for each fault: the same name for
// the same kind on every platform.
std::string faultReportText(Fault fault) {
  switch (fault) {
    case Fault::Access: break;
    case Fault::Stack: return "rak::FaultError: Stack Overflow";
    case Fault::Illegal: return "rak::FaultError: Illegal Instruction";
    case Fault::Divide: return "rak::FaultError: Integer Divide by Zero";
    case Fault::DivideOverflow:
      if (reportsQuotientOverflowAsDivision()) return "rak::FaultError: Integer Divide by Zero";
      return "rak::FaultError: Integer Overflow";
    case Fault::OverflowCode: return "rak::FaultError: Integer Overflow";
  }
  return "rak::FaultError: Access Violation";
}

// Whether this processor can make the fault at all. AArch64 never traps an
// integer division: a quotient by zero is 0 and INT_MIN / -1 is INT_MIN, so
// there the division cases have no fault to report.
bool happensOnThisProcessor(Fault fault) {
#if defined(__aarch64__)
  return fault != Fault::Divide && fault != Fault::DivideOverflow;
#else
  static_cast<void>(fault);
  return true;
#endif
}

class FaultHandler : public testing::TestWithParam<FaultCase> {};

TEST_P(FaultHandler, ReportsTheFaultThenTheConsoleAndExitsWithStatusOne) {
  ASSERT_FALSE(faultProgram().empty()) << "give the faulting program with --rakfault=PATH";
  if (!happensOnThisProcessor(GetParam().fault)) {
    GTEST_SKIP() << "this processor does not trap integer division";
  }
  const support::ScratchFolder folder = caseFolder();
  const fs::path& root = folder.path;
  const ProcessRun run{.program = faultProgram(),
                       .arguments = {faultArgument(GetParam().fault)},
                       .workFolder = root,
                       .stdoutFile = root / "stdout",
                       .stderrFile = root / "stderr",
                       .limits = {}};
  EXPECT_EQ(1, runProcess(run));
  EXPECT_EQ(faultReportText(GetParam().fault) + "\nheld\r\n", readBytes(run.stdoutFile));
  EXPECT_EQ("", readBytes(run.stderrFile));
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultHandler,
                         testing::Values(FaultCase{"AccessViolation", Fault::Access},
                                         FaultCase{"StackOverflow", Fault::Stack},
                                         FaultCase{"IllegalInstruction", Fault::Illegal},
                                         FaultCase{"IntegerDivisionByZero", Fault::Divide},
                                         FaultCase{"IntegerDivisionOverflow", Fault::DivideOverflow},
                                         FaultCase{"IntegerOverflowCode", Fault::OverflowCode}),
                         [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

}  // namespace
}  // namespace rak::e2e

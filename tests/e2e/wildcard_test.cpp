// Names with wildcards in target.txt. Windows finds the times of such a name
// through its first matching entry and then cannot open it; every build does
// the same, so the same list gives the same run everywhere.
#include "harness.h"

namespace rak::e2e {
namespace {

// `line` matches a.dat (and for some patterns b.dat): it is logged as a record
// that cannot be opened, and b.dat after it is still converted.
RunCase matched(std::string name, std::string line) {
  return RunCase{
      .name = std::move(name),
      .given = {settings("rakbase=cache\r\n"), targets(line + "\r\nb.dat\r\n"),
                file("cache/a.dat", fullRecord()), file("cache/b.dat", kRecordB)},
      .made = {converted("out/" + kNameB, kBodyB, "cache/b.dat"),
               logFile("out/errorlog.txt", openError("cache\\" + line))},
  };
}

const std::vector<RunCase> kWildcardCases = {
    matched("StarMatchesEveryRecord", "*.dat"),
    matched("QuestionMarkMatchesOneCharacter", "?.dat"),
    matched("PatternMatchingOneRecord", "a*"),
    // Matching nothing, the name is a missing record, which ends the run.
    RunCase{
        .name = "PatternMatchingNothingEndsTheRun",
        .given = {settings("rakbase=cache\r\n"), targets("*.png\r\nb.dat\r\n"),
                  file("cache/a.dat", fullRecord()), file("cache/b.dat", kRecordB)},
        .made = {madeFolder("out")},
        .stdoutBytes = fileFailure("cache\\*.png: " + noSuchEntryText()),
        .exitStatus = 1,
    },
};

INSTANTIATE_TEST_SUITE_P(Wildcards, Conversion, testing::ValuesIn(kWildcardCases), caseName);

}  // namespace
}  // namespace rak::e2e

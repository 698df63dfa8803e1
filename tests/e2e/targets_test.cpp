// target.txt: which records are converted, in which order, under which
// record paths.
#include "harness.h"

namespace rak::e2e {
namespace {

const std::string kRecordA = fullRecord(kBodyA);
const std::string kDecoy = fullRecord("decoy bytes 0123456789\n");

RunCase bothRecords(std::string name, std::string list) {
  return RunCase{
      .name = std::move(name),
      .given = {settings("rakbase=cache\r\n"), targets(std::move(list)), file("cache/a.dat", kRecordA),
                file("cache/b.dat", kRecordB)},
      .made = {converted("out/" + kName, kBodyA, "cache/a.dat"),
               converted("out/" + kNameB, kBodyB, "cache/b.dat")},
  };
}

RunCase noRecord(std::string name, std::string list) {
  return RunCase{
      .name = std::move(name),
      .given = {settings("rakbase=cache\r\n"), targets(std::move(list)), file("cache/a.dat", kRecordA)},
      .made = {madeFolder("out")},
  };
}

// One record, listed as `line`, lying at `recordFile`; without a date, so
// that the log shows the record path.
RunCase oneRecord(std::string name, std::string line, std::string recordFile, std::string recordPath,
                  std::vector<Need> needs = {}) {
  return RunCase{
      .name = std::move(name),
      .given = {settings("rakbase=cache\r\n"), targets(line + "\r\n"),
                file(recordFile, record(kType + kUrl + kReferer + kBodyA)), file("cache/a.dat", kDecoy)},
      .made = {converted("out/" + kName, kBodyA, recordFile),
               logFile("out/errorlog.txt", missing(recordPath, "LastModified"))},
      .needs = std::move(needs),
  };
}

const std::vector<RunCase> kTargetCases = {
    bothRecords("CrLfLines", "a.dat\r\nb.dat\r\n"),
    bothRecords("BlankLinesAndBreaksAtBothEnds", "\r\n\r\na.dat\n\n\r\rb.dat\r\n\r\n"),
    bothRecords("CrLinesWithoutFinalBreak", "a.dat\rb.dat"),
    bothRecords("LfLines", "a.dat\nb.dat\n"),
    noRecord("EmptyList", ""),
    noRecord("OnlyLineBreaks", "\r\n\n\r\r\n"),
    oneRecord("NameNotTrimmed", " a.dat", "cache/ a.dat", R"(cache\ a.dat)"),
    oneRecord("NameWithBackslash", R"(sub\a.dat)", "cache/sub/a.dat", R"(cache\sub\a.dat)"),
    oneRecord("NameWithSlash", "sub/a.dat", "cache/sub/a.dat", R"(cache\sub/a.dat)"),
    oneRecord("NameInUtf8", "caf\xc3\xa9.dat", "cache/caf\xc3\xa9.dat", "cache\\caf\xc3\xa9.dat"),
    oneRecord("NameWithLongestUtf8Forms", "\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf\xed\x9f\xbf.dat",
              "cache/\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf\xed\x9f\xbf.dat",
              "cache\\\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf\xed\x9f\xbf.dat"),
    // A name beginning with a backslash stands alone when the record folder has no colon.
    oneRecord("LeadingBackslashNameStandsAlone", R"({work}\elsewhere\a.dat)", "elsewhere/a.dat",
              R"({work}\elsewhere\a.dat)"),
    // A colon makes the name stand alone, whatever the record folder is.
    oneRecord("NameWithColonUsedAlone", "here:a.dat", "here:a.dat", "here:a.dat", {Need::AnyNameBytes}),
    RunCase{
        .name = "LogFollowsListOrder",
        .given = {settings("rakbase=cache\r\n"), targets("b.dat\r\na.dat\r\n"),
                  file("cache/a.dat", record(kType + kModified + kUrl + kBodyA)),
                  file("cache/b.dat", record(kType + kModified + kReferer + kBodyB))},
        .made = {converted("out/__a.png", kBodyA, "cache/a.dat"),
                 converted("out/site.example_dir_", kBodyB, "cache/b.dat"),
                 logFile("out/errorlog.txt",
                         missing(R"(cache\b.dat)", "URL") + missing(R"(cache\a.dat)", "Referer"))},
    },
};

INSTANTIATE_TEST_SUITE_P(Targets, Conversion, testing::ValuesIn(kTargetCases), caseName);

}  // namespace
}  // namespace rak::e2e

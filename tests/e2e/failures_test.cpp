// Failures that end the run: a one-line report on standard output, exit
// status 1, no log; files converted before the failure stay.
#include "harness.h"

namespace rak::e2e {
namespace {

using namespace std::string_literals;

std::string cannotRead(const std::string& name) {
  return fileFailure("Cannot open file to read: " + name + ": " + noSuchEntryText());
}

std::string utfFailure(int byte) { return "Invalid UTF sequence: " + std::to_string(byte) + "\n"; }

// a.dat is converted, then `badLine` ends the run before b.dat.
RunCase endsAfterFirst(std::string name, std::string badLine, std::string report,
                       std::vector<Entry> more = {}, std::vector<Need> needs = {}) {
  RunCase c{
      .name = std::move(name),
      .given = {settings("rakbase=cache\r\n"), targets("a.dat\r\n" + badLine + "\r\nb.dat\r\n"),
                file("cache/a.dat", kUndated), file("cache/b.dat", kRecordB)},
      .made = {converted("out/" + kName, kBodyA, "cache/a.dat")},
      .stdoutBytes = std::move(report),
      .exitStatus = 1,
      .needs = std::move(needs),
  };
  c.given.insert(c.given.end(), more.begin(), more.end());
  return c;
}

// A name that is not valid UTF-8 is refused before the system is asked:
// where the platform can hold such a name, the record under it is there and
// is not converted.
RunCase badName(std::string name, std::string bytes, int badByte) {
  std::vector<Entry> record;
  if (allowsAnyNameBytes()) record.push_back(file("cache/" + bytes, kRecordB));
  return endsAfterFirst(std::move(name), bytes, utfFailure(badByte), std::move(record));
}

const std::vector<RunCase> kFailureCases = {
    RunCase{
        .name = "MissingSettings",
        .given = {targets("a.dat\r\n"), file("a.dat", kUndated)},
        .stdoutBytes = cannotRead("./setting.txt"),
        .exitStatus = 1,
    },
    RunCase{
        .name = "MissingTargetsAfterOutputFolderMade",
        .given = {settings("rakbase=cache\r\n")},
        .made = {madeFolder("out")},
        .stdoutBytes = cannotRead("./target.txt"),
        .exitStatus = 1,
    },
    // The console's message waits in its buffer and comes after the report.
    RunCase{
        .name = "MissingTargetsAfterMkdirMessage",
        .given = {settings("outbase=conv\\\\\r\n")},
        .made = {madeFolder("conv")},
        .stdoutBytes = cannotRead("./target.txt") + kMkdirMessage,
        .exitStatus = 1,
    },
    endsAfterFirst("MissingRecord", "missing.dat", fileFailure("cache\\missing.dat: " + noSuchEntryText())),
    endsAfterFirst("NulInRecordName", "a\0.dat"s, fileFailure("cache\\a\0.dat: "s + invalidNameText())),
    badName("NameWithLoneContinuationByte", "\x83.dat", 131),
    badName("NameWithOverlongForm", "\xc0\x80.dat", 192),
    badName("NameWithSurrogate", "\xed\xa0\x80.dat", 237),
    badName("NameAboveLastCodePoint", "\xf4\x90\x80\x80.dat", 244),
    badName("NameWithLeadByteF8", "x\xf8.dat", 248),
    badName("NameCutShort", "a.da\xe2\x82", 226),
    RunCase{
        .name = "RakbaseNotValidUtf8",
        .given = {settings("rakbase=cach\xc3(\r\n"), targets("a.dat\r\n")},
        .made = {madeFolder("out")},
        .stdoutBytes = utfFailure(195),
        .exitStatus = 1,
    },
    // The output folder is tested before the target list is read.
    RunCase{
        .name = "OutbaseNotValidUtf8",
        .given = {settings("outbase=out\x83\r\n")},
        .stdoutBytes = utfFailure(131),
        .exitStatus = 1,
    },
    RunCase{
        .name = "NulInOutbase",
        .given = {settings("outbase=o\0ut\r\n"s)},
        .stdoutBytes = fileFailure("o\0ut: "s + invalidNameText()),
        .exitStatus = 1,
    },
};

INSTANTIATE_TEST_SUITE_P(RunEnds, Conversion, testing::ValuesIn(kFailureCases), caseName);

}  // namespace
}  // namespace rak::e2e

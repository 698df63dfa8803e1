// Writing the converted files and the log: replaced files, files and logs
// that cannot be created, the log left alone, short writes, arguments.
#include "harness.h"

namespace rak::e2e {
namespace {

std::string fullDevice() { return fullDevicePath().value_or("/dev/full"); }

const std::string kBigBody(10'000, 'x');

const std::vector<RunCase> kOutputCases = {
    RunCase{
        .name = "TwoRecordsOneNameLaterWins",
        .given = twoRecordCache("a.dat\r\nb.dat\r\nc.dat\r\n", fullRecord(kBodyA),
                          {file("cache/c.dat", fullRecord(kBodyB))}),
        .made = {converted("out/" + kName, kBodyB, "cache/c.dat"),
                 converted("out/" + kNameB, kBodyB, "cache/b.dat")},
    },
    RunCase{
        .name = "TwoRecordsOneNameLaterWinsInListOrder",
        .given = {settings("rakbase=cache\r\n"), targets("c.dat\r\na.dat\r\n"),
                  file("cache/a.dat", fullRecord(kBodyA)), file("cache/c.dat", fullRecord(kBodyB))},
        .made = {converted("out/" + kName, kBodyA, "cache/a.dat")},
    },
    RunCase{
        .name = "ExistingOutputEmptiedAndRewritten",
        .given = twoRecordCache("a.dat\r\n", fullRecord(kBodyA),
                          {file("out/" + kName, "an older file, much longer than the new one\r\n")}),
        .made = {converted("out/" + kName, kBodyA, "cache/a.dat")},
    },
    RunCase{
        .name = "OutputNameTakenByFolder",
        .given = twoRecordCache("a.dat\r\nb.dat\r\n", fullRecord(kBodyA), {folder("out/" + kName)}),
        .made = {converted("out/" + kNameB, kBodyB, "cache/b.dat"),
                 logFile("out/errorlog.txt", outputOpenError(".\\out\\" + kName))},
    },
    RunCase{
        .name = "OutbaseIsAFile",
        .given = twoRecordCache("a.dat\r\n", fullRecord(kBodyA), {file("conv", "not a folder")},
                          "rakbase=cache\r\noutbase=conv\r\n"),
        .made = {},
        .stdoutBytes = logCreateMessage("conv\\errorlog.txt"),
    },
    RunCase{
        .name = "OutbaseCannotBeMade",
        .given = twoRecordCache("a.dat\r\nb.dat\r\n", fullRecord(kBodyA), {file("conv", "not a folder")},
                          "rakbase=cache\r\noutbase=conv\\sub\\deep\r\n"),
        .made = {},
        .stdoutBytes = kMkdirMessage + logCreateMessage("conv\\sub\\deep\\errorlog.txt"),
    },
    RunCase{
        .name = "LogLeftAloneWhenNothingLogged",
        .given = twoRecordCache("a.dat\r\n", fullRecord(kBodyA), {file("out/errorlog.txt", "an older log\r\n")}),
        .made = {converted("out/" + kName, kBodyA, "cache/a.dat")},
    },
    RunCase{
        .name = "LogFolderUntouchedWhenNothingLogged",
        .given = twoRecordCache("a.dat\r\n", fullRecord(kBodyA), {folder("out/errorlog.txt")}),
        .made = {converted("out/" + kName, kBodyA, "cache/a.dat")},
    },
    RunCase{
        .name = "OlderLogReplaced",
        .given = twoRecordCache("a.dat\r\n", kUndated,
                          {file("out/errorlog.txt",
                                "an older log, longer than the new one\r\n"
                                "with a second line\r\n")}),
        .made = {converted("out/" + kName, kBodyA, "cache/a.dat"), logFile("out/errorlog.txt", kUndatedLog)},
    },
    RunCase{
        .name = "LogCannotBeCreated",
        .given = twoRecordCache("a.dat\r\nb.dat\r\n", kUndated, {folder("out/errorlog.txt")}),
        .made = {converted("out/" + kName, kBodyA, "cache/a.dat"),
                 converted("out/" + kNameB, kBodyB, "cache/b.dat")},
        .stdoutBytes = logCreateMessage(".\\out\\errorlog.txt"),
    },
    RunCase{
        .name = "LogPathJoinedAfterSlash",
        .given = twoRecordCache("a.dat\r\n", kUndated, {folder("conv/errorlog.txt")},
                          "rakbase=cache\r\noutbase=conv/\r\n"),
        .made = {converted("conv/" + kName, kBodyA, "cache/a.dat")},
        .stdoutBytes = logCreateMessage("conv/\\errorlog.txt"),
    },
    RunCase{
        .name = "LogInOrderOfRecordsAndChecks",
        .given = {settings("rakbase=cache\r\n"),
                  targets("a.dat\r\nb.dat\r\nc.dat\r\nd\r\ne.dat\r\nf.dat\r\n"),
                  file("cache/a.dat", record(kType + kModified + kReferer + kBodyA)),
                  file("cache/b.dat", record("STATUS=404\r\n" + kUrl)),
                  file("cache/c.dat", record(kModified + kUrl + kReferer + "<html>")), folder("cache/d"),
                  file("cache/e.dat", "ab"), file("cache/f.dat", kRecordB)},
        .made = {converted("out/site.example_dir_", kBodyA, "cache/a.dat"),
                 converted("out/" + kNameB, kBodyB, "cache/f.dat"),
                 logFile("out/errorlog.txt",
                         missing("cache\\a.dat", "URL") + statusError("cache\\b.dat", "STATUS=404") +
                             missing("cache\\c.dat", "ContentType") + htmlError("cache\\c.dat") +
                             openError("cache\\d") + tooShort("cache\\e.dat"))},
    },
    RunCase{
        .name = "FolderListedAsRecord",
        .given = twoRecordCache("sub\r\na.dat\r\n", fullRecord(kBodyA), {folder("cache/sub")}),
        .made = {converted("out/" + kName, kBodyA, "cache/a.dat"),
                 logFile("out/errorlog.txt", openError("cache\\sub"))},
    },
    RunCase{
        .name = "ArgumentsIgnored",
        .given = twoRecordCache("a.dat\r\nb.dat\r\n", kUndated),
        .made = {converted("out/" + kName, kBodyA, "cache/a.dat"),
                 converted("out/" + kNameB, kBodyB, "cache/b.dat"), logFile("out/errorlog.txt", kUndatedLog)},
        .arguments = {"--help=x", "-help", "-o", "elsewhere", "target.txt", "two words", ""},
    },
    // A symbolic link at an output name is not followed, wherever it points
    // (here a device on which every write would fail): the name cannot be
    // created, and the link stays.
    RunCase{
        .name = "OutputNameLinkedToFullDeviceNotFollowed",
        .given = twoRecordCache("a.dat\r\nb.dat\r\n", fullRecord(kBodyA), {link("out/" + kName, fullDevice())}),
        .made = {converted("out/" + kNameB, kBodyB, "cache/b.dat"),
                 logFile("out/errorlog.txt", outputOpenError(".\\out\\" + kName))},
        .needs = {Need::SymbolicLinks, Need::FullDevice},
    },
    RunCase{
        .name = "LogNameLinkedToFullDeviceNotFollowed",
        .given = twoRecordCache("a.dat\r\n", kUndated, {link("out/errorlog.txt", fullDevice())}),
        .made = {converted("out/" + kName, kBodyA, "cache/a.dat")},
        .stdoutBytes = logCreateMessage(".\\out\\errorlog.txt"),
        .needs = {Need::SymbolicLinks, Need::FullDevice},
    },
    // A write that comes up short part-way: the file size limit stops it.
    RunCase{
        .name = "OutputWriteComesUpShort",
        .given = twoRecordCache("a.dat\r\nb.dat\r\n", fullRecord(kBigBody)),
        .made = {converted("out/" + kNameB, kBodyB, "cache/b.dat"),
                 logFile("out/errorlog.txt", outputWriteError(".\\out\\" + kName))},
        .limits = {.fileSizeLimit = 4096},
        .needs = {Need::FileSizeLimit},
    },
};

INSTANTIATE_TEST_SUITE_P(Outputs, Conversion, testing::ValuesIn(kOutputCases), caseName);

}  // namespace
}  // namespace rak::e2e

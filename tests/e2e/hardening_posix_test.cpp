// Special files and symbolic links where the converter expects plain files,
// on POSIX: nothing blocks on a FIFO or a device, a link at a converted
// file's name or at the log's is never followed out of the output folder,
// and the folders above the output folder are followed as usual. Also a
// settings file whose read fails, and converted files made read-only by the
// file-creation mask.
#include <cerrno>
#include <cstring>

#include "harness.h"

namespace rak::e2e {
namespace {

// A file outside the output folder that no link may lead the run to touch.
const std::string kKept = "a file outside the output folder\r\n";

// A hang fails the case instead of stopping the suite.
constexpr ProcessLimits kNoHang{.secondsLimit = 30};

std::vector<Entry> standard(std::string list, std::string recordA, std::vector<Entry> more = {}) {
  std::vector<Entry> given{settings("rakbase=cache\r\n"), targets(std::move(list)),
                           file("cache/a.dat", std::move(recordA)), file("cache/b.dat", kRecordB)};
  given.insert(given.end(), more.begin(), more.end());
  return given;
}

// What the system says when something that is no plain file is opened.
std::string notAFileText() { return std::strerror(EOPNOTSUPP); }

std::string cannotRead(const std::string& name, const std::string& text) {
  return fileFailure("Cannot open file to read: " + name + ": " + text);
}

// A listed record that cannot be opened as a file: its open-error line, and
// the next record is converted.
RunCase unopenableRecord(std::string name, Entry record, std::vector<Need> needs) {
  return RunCase{
      .name = std::move(name),
      .given = standard("odd.dat\r\nb.dat\r\n", fullRecord(kBodyA), {std::move(record)}),
      .made = {converted("out/" + kNameB, kBodyB, "cache/b.dat"),
               logFile("out/errorlog.txt", openError("cache\\odd.dat"))},
      .limits = kNoHang,
      .needs = std::move(needs),
  };
}

// a.dat's output name is taken by `entry`: its open-error line, the entry
// stays as it was, and b.dat is converted.
RunCase outputNameTaken(std::string name, Entry entry, std::vector<Entry> more, std::vector<Need> needs) {
  more.push_back(std::move(entry));
  return RunCase{
      .name = std::move(name),
      .given = standard("a.dat\r\nb.dat\r\n", fullRecord(kBodyA), std::move(more)),
      .made = {converted("out/" + kNameB, kBodyB, "cache/b.dat"),
               logFile("out/errorlog.txt", outputOpenError(".\\out\\" + kName))},
      .limits = kNoHang,
      .needs = std::move(needs),
  };
}

// The log's name is taken by `entry`: the console says so, the entry stays.
RunCase logNameTaken(std::string name, Entry entry, std::vector<Entry> more, std::vector<Need> needs) {
  more.push_back(std::move(entry));
  return RunCase{
      .name = std::move(name),
      .given = standard("a.dat\r\n", kUndated, std::move(more)),
      .made = {converted("out/" + kName, kBodyA, "cache/a.dat")},
      .stdoutBytes = logCreateMessage(".\\out\\errorlog.txt"),
      .limits = kNoHang,
      .needs = std::move(needs),
  };
}

const std::vector<RunCase> kSpecialFileCases = {
    // Records: each has times, so it gets as far as its open, which refuses it.
    unopenableRecord("RecordIsAFifo", fifo("cache/odd.dat"), {Need::Fifos}),
    unopenableRecord("RecordLinksToDevZero", link("cache/odd.dat", "/dev/zero"), {Need::SymbolicLinks}),
    unopenableRecord("RecordIsAFolder", folder("cache/odd.dat"), {}),
    // Links to files are followed when reading: a record may be a link.
    RunCase{
        .name = "RecordLinksToAFile",
        .given = {settings("rakbase=cache\r\n"), targets("a.dat\r\n"), file("elsewhere.dat", fullRecord(kBodyA)),
                  link("cache/a.dat", "../elsewhere.dat")},
        .made = {converted("out/" + kName, kBodyA, "elsewhere.dat")},
        .needs = {Need::SymbolicLinks},
    },
    // A record gone since it was listed (here the file its link names):
    // reading its times ends the run, and what was converted before stays.
    RunCase{
        .name = "RecordGoneSinceListed",
        .given = standard("a.dat\r\ngone.dat\r\nb.dat\r\n", fullRecord(kBodyA),
                          {link("cache/gone.dat", "../removed.dat")}),
        .made = {converted("out/" + kName, kBodyA, "cache/a.dat")},
        .stdoutBytes = fileFailure("cache\\gone.dat: " + std::string(std::strerror(ENOENT))),
        .exitStatus = 1,
        .needs = {Need::SymbolicLinks},
    },
    RunCase{
        .name = "SettingsIsAFifo",
        .given = {fifo("setting.txt"), targets("a.dat\r\n"), file("a.dat", fullRecord(kBodyA))},
        .stdoutBytes = cannotRead("./setting.txt", notAFileText()),
        .exitStatus = 1,
        .limits = kNoHang,
        .needs = {Need::Fifos},
    },
    RunCase{
        .name = "TargetsIsAFifo",
        .given = {settings("rakbase=cache\r\n"), fifo("target.txt")},
        .made = {madeFolder("out")},
        .stdoutBytes = cannotRead("./target.txt", notAFileText()),
        .exitStatus = 1,
        .limits = kNoHang,
        .needs = {Need::Fifos},
    },
    outputNameTaken("OutputNameIsAFifo", fifo("out/" + kName), {}, {Need::Fifos}),
    outputNameTaken("OutputNameLinksOutside", link("out/" + kName, "../kept.txt"), {file("kept.txt", kKept)},
                    {Need::SymbolicLinks}),
    // A dangling link would otherwise create the file it names.
    outputNameTaken("OutputNameLinksToNothing", link("out/" + kName, "../created.txt"), {},
                    {Need::SymbolicLinks}),
    logNameTaken("LogNameIsAFifo", fifo("out/errorlog.txt"), {}, {Need::Fifos}),
    logNameTaken("LogNameLinksOutside", link("out/errorlog.txt", "../kept.txt"), {file("kept.txt", kKept)},
                 {Need::SymbolicLinks}),
    // Above its own name, a path is followed: the output folder may be a link.
    RunCase{
        .name = "OutputFolderIsALink",
        .given = standard("a.dat\r\n", kUndated, {folder("real"), link("out", "real")}),
        .made = {converted("real/" + kName, kBodyA, "cache/a.dat"),
                 logFile("real/errorlog.txt", missing("cache\\a.dat", "LastModified"))},
        .needs = {Need::SymbolicLinks},
    },
    // Under a file-creation mask that takes the owner's write access, every
    // converted file and the log are read-only once made, and a user who is
    // not root gets their times all the same: setting times asks ownership.
    RunCase{
        .name = "ReadOnlyFilesUnderACreationMask",
        .given = standard("a.dat\r\nb.dat\r\n", kUndated, {folder("out")}),
        .made = {converted("out/" + kName, kBodyA, "cache/a.dat"),
                 converted("out/" + kNameB, kBodyB, "cache/b.dat"),
                 logFile("out/errorlog.txt", kUndatedLog)},
        .limits = {.secondsLimit = 30, .creationMask = 0277, .unprivileged = true},
        .needs = {Need::UnprivilegedWithMask},
    },
    // A settings file whose read fails ends the run, before anything is made.
    RunCase{
        .name = "SettingsReadFails",
        .given = {settings("rakbase=cache\r\n"), targets("a.dat\r\n"), file("cache/a.dat", fullRecord(kBodyA))},
        .stdoutBytes = fileFailure("Cannot read file: ./setting.txt: " + std::string(std::strerror(EPERM))),
        .exitStatus = 1,
        .needs = {Need::ReadFailures},
        .readFailure = ReadFailure{"setting.txt", 0},
    },
};

INSTANTIATE_TEST_SUITE_P(SpecialFiles, Conversion, testing::ValuesIn(kSpecialFileCases), caseName);

}  // namespace
}  // namespace rak::e2e

// Hostile settings and a failing file system, on any platform: an output
// folder that is a file, names longer than the system holds, folder names
// nested a hundred thousand deep, a log whose write comes up short, reads
// that fail part-way, an output folder that is the cache folder itself,
// names that Windows takes for devices, a file-size limit, and an
// interrupt while a big body is written.
#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "harness.h"

namespace rak::e2e {
namespace {

std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Longer than any one name a file system holds (255 bytes or units).
const std::string kOverlongName(300, 'n');
// Deeply nested folder names: the climb to the first folder that exists
// passes every one of them.
const std::string kDeepTail = repeated("\\a", deepNestingLevels());

// Records listed under an output folder that cannot be made: no file, the
// console tells of the folder and of the log, the log's lines are lost.
// `outbase` is the folder as the run uses it.
RunCase outputFolderFails(std::string name, const std::string& outbase, std::vector<Entry> more = {}) {
  const bool endsInBackslash = outbase.back() == '\\';
  // One backslash at the end of the setting is dropped.
  const std::string setting = endsInBackslash ? outbase + "\\" : outbase;
  const std::string logPath = outbase + (endsInBackslash ? "" : "\\") + "errorlog.txt";
  return RunCase{
      .name = std::move(name),
      .given = twoRecordCache("a.dat\r\nb.dat\r\n", kUndated, std::move(more),
                        "rakbase=cache\r\noutbase=" + setting + "\r\n"),
      .stdoutBytes = kMkdirMessage + logCreateMessage(logPath),
  };
}

const std::string kLongUrlRecord =
    record(kType + kModified + "URL=http://img.example/" + kOverlongName + "\r\n" + kReferer + kBodyA);

// A record that is read in four blocks: 4 bytes of prefix, the header, then
// a body that fills the rest.
const std::string kFourBlockRecord = fullRecord(std::string(3400, 'q'));

// A URL of nothing but slashes, millions of them: its last piece is empty.
const std::string kSlashUrlRecord =
    record(kType + kModified + "URL=" + std::string(20'000'000, '/') + "\r\n" + kReferer + kBodyA);

// Referring hosts that make output names Windows takes for devices: every
// family, before an extension, in any case, with blanks before the dot.
const std::vector<std::string> kDeviceHosts = {
    "nul.example.com", "CON.example", "aux.example", "Prn.example", "com1.example",
    "COM0.example", "lpt9.example", "com\xC2\xB9.example", "LPT\xC2\xB3.example",
    "conin$.example", "CONOUT$.example", "lpt1  .example",
};

// One record per host, d0.dat and on, then b.dat. On Windows no output is
// ever a device: each is logged, and the run goes on; elsewhere they are
// plain names.
RunCase deviceNamedOutputs() {
  std::string list;
  std::vector<Entry> records;
  std::vector<Output> made{converted("out/" + kNameB, kBodyB, "cache/b.dat")};
  std::string log;
  for (std::size_t i = 0; i < kDeviceHosts.size(); ++i) {
    std::string recordName = "d";
    recordName.append(std::to_string(i)).append(".dat");
    list.append(recordName).append("\r\n");
    records.push_back(file("cache/" + recordName,
                           record(kType + kModified + "URL=http://img.example/pics/a.png\r\n" +
                                  "Referer=http://" + kDeviceHosts[i] + "/dir/page.html\r\n" + kBodyA)));
    const std::string outputName = kDeviceHosts[i] + "_dir_a.png";
    if (takesDeviceNames()) {
      log += outputOpenError(".\\out\\" + outputName);
    } else {
      made.push_back(converted("out/" + outputName, kBodyA, "cache/" + recordName));
    }
  }
  if (!log.empty()) made.push_back(logFile("out/errorlog.txt", log));
  return RunCase{.name = "DeviceNamedOutputs",
                 .given = twoRecordCache(list + "b.dat\r\n", kRecordB, std::move(records)),
                 .made = std::move(made)};
}

// Listed records whose names Windows takes for devices. Wine answers a
// search for most of them itself, with an entry of its own (and would send
// the fixture's bytes to the device); the one it does not take for a device
// is a plain file there and is given.
RunCase deviceNamedRecords() {
  const std::vector<std::pair<std::string, bool>> names = {
      {"nul.dat", false}, {"AUX.dat", false},       {"con .dat", false},
      {"lpt1", false},    {"COM\xC2\xB9.dat", true}, {"conout$.dat", false},
  };
  std::string list;
  std::vector<Entry> records;
  std::vector<Output> made{converted("out/" + kNameB, kBodyB, "cache/b.dat")};
  std::string log;
  for (const auto& [name, givenOnWindows] : names) {
    list += name + "\r\n";
    const std::string url = "URL=http://img.example/pics/" + std::to_string(records.size()) + ".png\r\n";
    if (!takesDeviceNames() || givenOnWindows) {
      records.push_back(file("cache/" + name, record(kType + kModified + url + kReferer + kBodyA)));
    }
    if (takesDeviceNames()) {
      log += openError("cache\\" + name);
    } else {
      made.push_back(converted("out/site.example_dir_" + std::to_string(records.size() - 1) + ".png",
                               kBodyA, "cache/" + name));
    }
  }
  if (!log.empty()) made.push_back(logFile("out/errorlog.txt", log));
  return RunCase{.name = "DeviceNamedRecords",
                 .given = twoRecordCache(list + "b.dat\r\n", kRecordB, std::move(records)),
                 .made = std::move(made)};
}

// Bodies at and just past a file-size limit of 100 bytes.
const std::string kBodyAtLimit(100, 'f');
const std::string kBodyPastLimit(101, 'g');
const std::string kPastLimitRecord =
    record(kType + kModified + "URL=http://img.example/pics/c.png\r\n" + kReferer + kBodyPastLimit);

const std::vector<RunCase> kHardeningCases = {
    deviceNamedOutputs(),
    deviceNamedRecords(),
    // "conv\" names a file: it does not exist as a folder, and making it finds
    // the file there. Every output name and the log are below a file.
    outputFolderFails("OutputFolderIsAFile", "conv\\", {file("conv", "not a folder")}),
    outputFolderFails("DeepOutbaseBelowAFile", "conv" + kDeepTail, {file("conv", "not a folder")}),
    outputFolderFails("DeepOutbaseBelowAnOverlongName", kOverlongName + kDeepTail),
    RunCase{
        .name = "OutputNameTooLong",
        .given = twoRecordCache("a.dat\r\nb.dat\r\n", kLongUrlRecord),
        .made = {converted("out/" + kNameB, kBodyB, "cache/b.dat"),
                 logFile("out/errorlog.txt", outputOpenError(".\\out\\site.example_dir_" + kOverlongName))},
    },
    RunCase{
        .name = "UrlOfMillionsOfSlashes",
        .given = twoRecordCache("a.dat\r\n", kSlashUrlRecord),
        .made = {converted("out/site.example_dir_", kBodyA, "cache/a.dat")},
    },
    // The log goes, as a short converted file does; the files stay. The
    // limit holds a converted file and the console's message (standard
    // output is a file too), not the two lines of the log.
    RunCase{
        .name = "LogWriteComesUpShort",
        .given = twoRecordCache("a.dat\r\nc.dat\r\n", kUndated, {file("cache/c.dat", kUndated)}),
        .made = {converted("out/" + kName, kBodyA, "cache/c.dat")},
        .stdoutBytes = logWriteMessage(".\\out\\errorlog.txt"),
        .limits = {.fileSizeLimit = 64},
        .needs = {Need::FileSizeLimit},
    },
    // A write past the process's file-size limit comes up short instead of
    // ending the process: the partial file goes, the run goes on. A body of
    // exactly the limit fits.
    RunCase{
        .name = "FileSizeLimitPartWayThroughTheList",
        .given = twoRecordCache("a.dat\r\nc.dat\r\nb.dat\r\n", fullRecord(kBodyAtLimit),
                                {file("cache/c.dat", kPastLimitRecord)}),
        .made = {converted("out/" + kName, kBodyAtLimit, "cache/a.dat"),
                 converted("out/" + kNameB, kBodyB, "cache/b.dat"),
                 logFile("out/errorlog.txt", outputWriteError(".\\out\\site.example_dir_c.png"))},
        .limits = {.fileSizeLimit = 100},
        .needs = {Need::FileSizeLimit},
    },
    // A read that fails is no end of the file: the record is skipped whole,
    // and the run goes on.
    RunCase{
        .name = "RecordReadFailsPartWay",
        .given = twoRecordCache("a.dat\r\nb.dat\r\n", kFourBlockRecord),
        .made = {converted("out/" + kNameB, kBodyB, "cache/b.dat"),
                 logFile("out/errorlog.txt", readError("cache\\a.dat"))},
        .needs = {Need::ReadFailures},
        .readFailure = ReadFailure{"cache/a.dat", 2},
    },
    RunCase{
        .name = "RecordFirstReadFails",
        .given = twoRecordCache("a.dat\r\nb.dat\r\n", kFourBlockRecord),
        .made = {converted("out/" + kNameB, kBodyB, "cache/b.dat"),
                 logFile("out/errorlog.txt", readError("cache\\a.dat"))},
        .needs = {Need::ReadFailures},
        .readFailure = ReadFailure{"cache/a.dat", 0},
    },
    // Records and converted files share a folder. A record is replaced only
    // when a converted file's name (the referring page's third-last and
    // second-last pieces and the URL's last piece, joined by "_") is its own
    // name, or when it is named errorlog.txt and something is logged. Here
    // a.dat names h_d_r.dat, which is then read as it now stands: the body
    // of a, without a header, so it is warned about and converted as "__".
    RunCase{
        .name = "OutbaseIsRakbase",
        .given = {settings("rakbase=cache\r\noutbase=cache\r\n"), targets("a.dat\r\nh_d_r.dat\r\nb.dat\r\n"),
                  file("cache/a.dat", record(kType + kModified + "URL=http://x/r.dat\r\n" +
                                             "Referer=http://h/d/p\r\n" + kBodyA)),
                  file("cache/h_d_r.dat", fullRecord("the record that is replaced")),
                  file("cache/b.dat", kRecordB)},
        // h_d_r.dat carries a's times, but reading it moves its last access.
        .made = {Output{Kind::File, "cache/h_d_r.dat", kBodyA, ""},
                 converted("cache/__", kBodyA.substr(4), "cache/a.dat"),
                 converted("cache/" + kNameB, kBodyB, "cache/b.dat"),
                 logFile("cache/errorlog.txt",
                         missing("cache\\h_d_r.dat", "ContentType") + missing("cache\\h_d_r.dat", "LastModified") +
                             missing("cache\\h_d_r.dat", "URL") + missing("cache\\h_d_r.dat", "Referer"))},
    },
};

INSTANTIATE_TEST_SUITE_P(Hardening, Conversion, testing::ValuesIn(kHardeningCases), caseName);

// ---- a long target list below a long rakbase

// 250,000 lines below a 4 KB rakbase make a gigabyte of joined paths; each
// path is joined only when its line is reached, so the run holds the list's
// text and little more. The first record is missing, which ends the run
// right after the list has been read. A started process counts the memory
// of the suite it was forked from as its own, so the figure that tells is
// the difference to the same run with a list of one line.
std::optional<MeasuredRun> runWithList(std::size_t lines) {
  namespace fs = std::filesystem;
  const support::ScratchFolder folder = caseFolder();
  const fs::path& root = folder.path;
  const fs::path work = root / "work";
  support::makeFolders(work);
  std::string list;
  for (std::size_t line = 0; line < lines; ++line) {
    list.append("r").append(std::to_string(line)).append(".dat\r\n");
  }
  support::writeFile(work / "setting.txt", "rakbase=" + std::string(4096, 'x') + "\r\n");
  support::writeFile(work / "target.txt", list);
  const ProcessRun run{.program = programUnderTest(), .arguments = {}, .workFolder = work,
                       .stdoutFile = root / "stdout", .stderrFile = root / "stderr",
                       .limits = {.secondsLimit = 120}, .stdoutTo = StandardOutput::File};
  return runProcessMeasured(run);
}

TEST(LongTargetList, TakesNoMemoryForThePathsAhead) {
  const std::optional<MeasuredRun> oneLine = runWithList(1);
  const std::optional<MeasuredRun> longList = runWithList(250'000);
  if (!oneLine || !longList) GTEST_SKIP() << "the platform does not tell a process's peak memory";
  EXPECT_EQ(oneLine->status, 1);
  EXPECT_EQ(longList->status, 1);
  // The list's text is about 3 MiB; every path joined would be 1 GiB.
  EXPECT_LT(longList->peakKiB, oneLine->peakKiB + 64 * 1024);
  std::cout << "peak memory: " << longList->peakKiB << " KiB with 250,000 lines, " << oneLine->peakKiB
            << " KiB with one\n";
}

// ---- an interrupt while a big body is written

namespace fs = std::filesystem;

// Long enough to write that the interrupt comes in the middle of it.
constexpr std::uintmax_t kBigRecordSize = std::uintmax_t{512} << 20;
const std::string kBigHeader = kType + kModified + "URL=http://img.example/pics/big.bin\r\n" + kReferer;
const std::string kBigName = "site.example_dir_big.bin";

MilliTimes inMillis(NanoTimes times) { return {times.lastAccess / 1'000'000, times.lastWrite / 1'000'000}; }

// What the program wrote to standard error. When qemu runs it for another
// processor, qemu itself reports a signal that ended the program with a core
// dump ("qemu: uncaught target signal 3 (Quit) - core dumped"): that line is
// the emulator's, not the program's.
std::string programStandardError(const fs::path& file) {
  std::string bytes = readBytes(file);
  if (bytes.starts_with("qemu: uncaught target signal ") && bytes.ends_with(" - core dumped\n") &&
      std::count(bytes.begin(), bytes.end(), '\n') == 1) {
    bytes.clear();
  }
  return bytes;
}

class Interrupted : public testing::TestWithParam<Interrupt> {};

// The list: a record that is converted (and warned about, so that the log
// has a line), the big one, whose body is mostly a hole, and one the run
// never reaches. What stays is the first converted file with its times:
// no part of the big body, no log, nothing on standard output. Should the
// interrupt come only once the big file is whole and has its times, that
// file stays too, complete.
TEST_P(Interrupted, RemovesTheFileBeingWrittenAndEndsAsInterrupted) {
  const Interrupt& interrupt = GetParam();
  const support::ScratchFolder folder = caseFolder();
  const fs::path& root = folder.path;
  const fs::path work = workFolder(root, "rakbase=cache\r\n", "a.dat\r\nbig.dat\r\nb.dat\r\n");
  support::writeFile(work / "cache" / "a.dat", kUndated);
  support::writeFile(work / "cache" / "b.dat", kRecordB);
  support::writeFile(work / "cache" / "big.dat", record(kBigHeader + "big body "));
  fs::resize_file(work / "cache" / "big.dat", kBigRecordSize);
  const NanoTimes timesA{1'600'000'000'123'456'789, 1'500'000'000'987'654'321};
  const NanoTimes timesBig{1'400'000'000'000'000'000, 1'300'000'000'000'000'000};
  support::setFileTimes(work / "cache" / "a.dat", timesA);
  support::setFileTimes(work / "cache" / "big.dat", timesBig);

  const ProcessRun run{.program = programUnderTest(), .arguments = {}, .workFolder = work,
                       .stdoutFile = root / "stdout",
                       .stderrFile = root / "stderr", .limits = {.secondsLimit = 120},
                       .stdoutTo = StandardOutput::File};
  const fs::path big = work / "out" / kBigName;
  const std::optional<int> status = runInterruptedWhileWriting(run, big, interrupt);
  if (!status) {
    // Set where the case runs on a terminal, so that Wine delivers Ctrl+C.
    if (std::getenv("RAK_INTERRUPT_REQUIRED") != nullptr) FAIL() << "the interrupt was not sent";
    GTEST_SKIP() << "the interrupt cannot be sent here (Wine refuses console events without a "
                    "console, and Ctrl+Break to a process group), or the run ended before the "
                    "big file got a byte";
  }
  EXPECT_EQ(*status, interrupt.endStatus);
  EXPECT_EQ(readBytes(root / "stdout"), "");
  EXPECT_EQ(programStandardError(root / "stderr"), "");

  std::vector<std::string> made;
  for (const auto& entry : fs::directory_iterator(work / "out")) {
    made.push_back(genericName(entry.path().filename()));
  }
  std::sort(made.begin(), made.end());
  if (fs::exists(big)) {
    EXPECT_EQ(made, (std::vector<std::string>{kName, kBigName}));
    EXPECT_EQ(fs::file_size(big), kBigRecordSize - 4 - kBigHeader.size());
    EXPECT_EQ(readFileTimes(big), inMillis(timesBig));
  } else {
    EXPECT_EQ(made, (std::vector<std::string>{kName}));
  }
  // Times before contents: reading a file may move its last-access time.
  EXPECT_EQ(readFileTimes(work / "out" / kName), inMillis(timesA));
  EXPECT_EQ(readBytes(work / "out" / kName), kBodyA);
}

INSTANTIATE_TEST_SUITE_P(Hardening, Interrupted, testing::ValuesIn(platformInterrupts()),
                         [](const testing::TestParamInfo<Interrupt>& info) { return info.param.name; });

}  // namespace
}  // namespace rak::e2e

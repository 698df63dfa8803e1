// An interrupt ends the run within moments even when the console takes
// nothing: standard output on a pipe nobody reads, or standard error on a
// terminal held with Ctrl+S. The write that waits is given up, what it held
// is lost, and the process ends as interrupted, in every phase of the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness.h"
#include "platform.h"

namespace rak::e2e {
namespace {

namespace fs = std::filesystem;

// A record long enough to write that the interrupt comes in the middle of it.
constexpr std::uintmax_t kBigRecordSize = std::uintmax_t{256} << 20;
const std::string kBigName = "site.example_dir_big.bin";
const std::string kBigRecord =
    record(kType + kModified + "URL=http://img.example/pics/big.bin\r\n" + kReferer + "big body ");
// A trailing slash: the folder is made, then the message "Exception occured
// at mkdirRecurse" waits in the console, which on a pipe is written at exit.
const std::string kSettingsWithMessage = "rakbase=cache\r\noutbase=out/\r\n";

struct StalledCase {
  std::string name;
  Stall stall;
  std::string settings;
  std::string targets;
  bool bigRecord = false;  // interrupted while it is written; else once the run waits
  std::vector<std::string> stays{};  // the output folder's entries afterwards
};

void PrintTo(const StalledCase& c, std::ostream* out) { *out << c.name; }

class StalledConsole : public testing::TestWithParam<StalledCase> {};

TEST_P(StalledConsole, AnInterruptStillEndsTheRun) {
  const StalledCase& c = GetParam();
  const Interrupt interrupt = platformInterrupts().front();
  const support::ScratchFolder folder = caseFolder();
  const fs::path& root = folder.path;
  const fs::path work = root / "work";
  support::makeFolders(work / "cache");
  support::writeFile(work / "setting.txt", c.settings);
  support::writeFile(work / "target.txt", c.targets);
  support::writeFile(work / "cache" / "a.dat", kUndated);
  if (c.bigRecord) {
    support::writeFile(work / "cache" / "big.dat", kBigRecord);
    fs::resize_file(work / "cache" / "big.dat", kBigRecordSize);
  }
  const ProcessRun run{.program = programUnderTest(), .arguments = {}, .workFolder = work,
                       .stdoutFile = root / "stdout", .stderrFile = root / "stderr",
                       .limits = {.secondsLimit = 60}};
  const fs::path watched = c.bigRecord ? work / "out" / kBigName : fs::path();
  const std::optional<int> status = runInterruptedWhileStalled(run, c.stall, watched, interrupt);
  if (!status) {
    if (std::getenv("RAK_INTERRUPT_REQUIRED") != nullptr) FAIL() << "the interrupt was not sent";
    GTEST_SKIP() << "the console cannot be stalled or the interrupt sent here";
  }
  // A run that waited on its reader for good is ended by its time limit.
  EXPECT_EQ(*status, interrupt.endStatus);
  std::vector<std::string> made;
  for (const auto& entry : fs::directory_iterator(work / "out")) {
    made.push_back(genericName(entry.path().filename()));
  }
  std::sort(made.begin(), made.end());
  EXPECT_EQ(made, c.stays);
}

const StalledCase kStalledCases[] = {
    // The message waits to be written at exit, when the interrupt has come.
    {.name = "PipeMidRun", .stall = Stall::StandardOutputPipe, .settings = kSettingsWithMessage,
     .targets = "a.dat\r\nbig.dat\r\n", .bigRecord = true, .stays = {kName}},
    // The report of the missing record waits; its line feed must not.
    {.name = "PipeAfterAFailureReport", .stall = Stall::StandardOutputPipe,
     .settings = "rakbase=cache\r\n", .targets = "a.dat\r\nmissing.dat\r\n", .stays = {kName}},
    // The run is complete, with its log; the message waits at exit.
    {.name = "PipeAtTheFinalFlush", .stall = Stall::StandardOutputPipe,
     .settings = kSettingsWithMessage, .targets = "a.dat\r\n",
     .stays = {"errorlog.txt", kName}},
    // The first progress line waits; so would its erasing.
    {.name = "HeldTerminal", .stall = Stall::HeldTerminal, .settings = "rakbase=cache\r\n",
     .targets = "a.dat\r\nbig.dat\r\n", .bigRecord = false, .stays = {}},
};

INSTANTIATE_TEST_SUITE_P(Interrupts, StalledConsole, testing::ValuesIn(kStalledCases),
                         [](const testing::TestParamInfo<StalledCase>& info) { return info.param.name; });

}  // namespace
}  // namespace rak::e2e

// A record too big to hold: a sparse file that claims 15 TiB costs a hostile
// cache nothing on disk, but reading it whole would need that much memory.
// It is skipped as a record whose read failed, and the run goes on.
#include <filesystem>
#include <fstream>

#include "harness.h"

namespace rak::e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kHugeRecordSize = std::uintmax_t{15} << 40;

TEST(HugeRecord, IsSkippedAsAReadErrorAndTheRunGoesOn) {
  const support::ScratchFolder folder = caseFolder();
  const fs::path& root = folder.path;
  const fs::path work = workFolder(root, "rakbase=cache\r\n", "huge.dat\r\nb.dat\r\n");
  support::writeFile(work / "cache" / "huge.dat", fullRecord("a body mostly of a hole "));
  // Its last byte written far past the end, the rest a hole. (The C++
  // runtime of mingw-w64 cannot set a file's size past 1 TiB.)
  {
    std::fstream huge(work / "cache" / "huge.dat", std::ios::binary | std::ios::in | std::ios::out);
    huge.seekp(static_cast<std::streamoff>(kHugeRecordSize - 1));
    huge.put('x');
  }
  std::error_code sizeUnknown;
  if (fs::file_size(work / "cache" / "huge.dat", sizeUnknown) != kHugeRecordSize) {
    GTEST_SKIP() << "the file system holds no sparse file of 15 TiB";
  }
  support::writeFile(work / "cache" / "b.dat", kRecordB);

  const ProcessRun run{.program = programUnderTest(), .arguments = {}, .workFolder = work,
                       .stdoutFile = root / "stdout", .stderrFile = root / "stderr",
                       .limits = {.secondsLimit = 120}, .stdoutTo = StandardOutput::File};
  EXPECT_EQ(runProcess(run), 0);
  EXPECT_EQ(readBytes(root / "stdout"), "");
  EXPECT_EQ(readBytes(root / "stderr"), "");
  EXPECT_EQ(readBytes(work / "out" / "errorlog.txt"), readError("cache\\huge.dat"));
  EXPECT_EQ(readBytes(work / "out" / kNameB), kBodyB);
  std::size_t outputs = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(work / "out")) ++outputs;
  EXPECT_EQ(outputs, 2u);
}

}  // namespace
}  // namespace rak::e2e

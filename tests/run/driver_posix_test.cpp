// The run driver's cases that need a file-size limit.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/interrupt.h"
#include "driver_fixture.h"
#include "file_size_limit_posix.h"
#include "run/driver.h"

namespace rak::run {
namespace {

TEST_F(DriverTest, ALogWriteThatComesUpShortIsTold) {
  std::filesystem::create_directory("out");
  bool written = true;
  testing::withFileSizeLimit(10, [&] {
    written = writeErrorLog({std::string(100, 'x')}, {"", "out"}, *console_);
  });
  EXPECT_FALSE(written);
  EXPECT_EQ(consoleBytes(), "LOG File Write Error: out\\errorlog.txt\r\r\n\r\n");
  EXPECT_FALSE(std::filesystem::exists("out/errorlog.txt"));  // a short log is no log
}

// ---- an interrupt in the middle of a write

using support::writeFile;

extern "C" void interruptOnFileSizeSignal(int) { requestInterrupt(SIGINT); }

std::string recordWithBody(const std::string& file, const std::string& body) {
  return "abcdContentType=image/png\r\nURL=http://h/i/" + file + "\r\nReferer=http://h/d/p\r\n" + body;
}

// The interrupt comes while a body is written: here the write that crosses a
// file-size limit raises SIGXFSZ, whose handler asks for the interrupt, and
// the write comes back short. The file goes, the run stops before the next
// record, the log (a.dat's warning) is not written, the console says nothing.
// In a child process, since the request cannot be taken back.
TEST_F(DriverTest, AnInterruptDuringAWriteRemovesTheFileAndStopsTheRun) {
  writeFile("setting.txt", "rakbase=cache\r\noutbase=conv\r\n");
  writeFile("target.txt", "a.dat\r\nbig.dat\r\nc.dat\r\n");
  std::filesystem::create_directories("cache");
  writeFile("cache/a.dat", recordWithBody("a.png", "0123456789"));
  writeFile("cache/big.dat", recordWithBody("big.png", std::string(100'000, 'b')));
  writeFile("cache/c.dat", recordWithBody("c.png", "0123456789"));
  EXPECT_EXIT(
      {
        ::signal(SIGXFSZ, interruptOnFileSizeSignal);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 50'000;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
          runConversion(*console_);
        } catch (const RunInterrupted&) {
          const bool asExpected = std::filesystem::exists("conv/h_d_a.png") &&
                                  !std::filesystem::exists("conv/h_d_big.png") &&
                                  !std::filesystem::exists("conv/h_d_c.png") &&
                                  !std::filesystem::exists("conv/errorlog.txt") && consoleBytes().empty();
          std::_Exit(asExpected ? 0 : 2);
        }
        std::_Exit(3);  // the run went on
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace rak::run

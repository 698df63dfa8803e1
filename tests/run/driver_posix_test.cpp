// The run driver's cases that need a file-size limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver_fixture.h"
#include "file_size_limit_posix.h"
#include "run/driver.h"

namespace rak::run {
namespace {

TEST_F(DriverTest, ALogWriteThatComesUpShortIsTold) {
  std::filesystem::create_directory("out");
  testing::withFileSizeLimit(10, [&] {
    writeErrorLog({std::string(100, 'x')}, {"", "out"}, *console_);
  });
  EXPECT_EQ(consoleBytes(), "LOG File Write Error: out\\errorlog.txt\r\r\n\r\n");
  EXPECT_FALSE(std::filesystem::exists("out/errorlog.txt"));  // a short log is no log
}

}  // namespace
}  // namespace rak::run

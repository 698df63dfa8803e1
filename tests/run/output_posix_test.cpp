// Writing a converted file: the case that needs a file-size limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "file_size_limit_posix.h"
#include "run/output.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace rak::run {
namespace {

using ShortWriteTest = support::TempFolderTest;

TEST_F(ShortWriteTest, AShortWriteIsLoggedAndTheFileRemoved) {
  ErrorLog log;
  RecordOutcome outcome = RecordOutcome::Converted;
  testing::withFileSizeLimit(100, [&] {
    outcome = writeConvertedFile("big.bin", std::string(5000, 'x'), {1000, 2000, 3000}, log);
  });
  EXPECT_EQ(outcome, RecordOutcome::OutputWriteError);
  EXPECT_EQ(log.text, "ERROR: [big.bin] CONVED File Write Error\r\n");
  EXPECT_FALSE(std::filesystem::exists("big.bin"));
}

}  // namespace
}  // namespace rak::run

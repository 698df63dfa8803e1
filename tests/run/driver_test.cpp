#include "run/driver.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/failure.h"
#include "driver_fixture.h"
#include "fs_platform.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace rak::run {
namespace {

using namespace std::string_literals;
using support::readFile;
using support::writeFile;

// ---- the output folder

TEST_F(DriverTest, AMissingOutputFolderIsCreated) {
  ensureOutputFolder({"", ".\\out\\conv"}, *console_);
  EXPECT_TRUE(std::filesystem::is_directory("out/conv"));
  EXPECT_EQ(consoleBytes(), "");
}

TEST_F(DriverTest, AnExistingNameIsLeftAlone) {
  writeFile("out", "a file");
  ensureOutputFolder({"", "out"}, *console_);
  EXPECT_EQ(readFile("out"), "a file");
  EXPECT_EQ(consoleBytes(), "");
}

// The folder is made as the parent of "out/", then making "out/" itself fails.
TEST_F(DriverTest, AFailedCreationIsToldAndTheRunGoesOn) {
  ensureOutputFolder({"", "out/"}, *console_);
  EXPECT_TRUE(std::filesystem::is_directory("out"));
  EXPECT_EQ(consoleBytes(), "Exception occured at mkdirRecurse\r\n");
}

// ---- the error log

TEST_F(DriverTest, TheLogIsWrittenWhole) {
  std::filesystem::create_directory("out");
  EXPECT_TRUE(writeErrorLog({"EROOR: [a] RAK File Open Error\r\n"}, {"", ".\\out"}, *console_));
  EXPECT_EQ(readFile("out/errorlog.txt"), "EROOR: [a] RAK File Open Error\r\n");
  EXPECT_EQ(consoleBytes(), "");
}

TEST_F(DriverTest, AnEmptyLogLeavesAnOlderOneAlone) {
  std::filesystem::create_directory("out");
  writeFile("out/errorlog.txt", "older");
  EXPECT_FALSE(writeErrorLog({}, {"", ".\\out"}, *console_));
  EXPECT_EQ(readFile("out/errorlog.txt"), "older");
}

TEST_F(DriverTest, ALogThatCannotBeCreatedIsTold) {
  EXPECT_FALSE(writeErrorLog({"x\r\n"}, {"", ".\\missing"}, *console_));
  EXPECT_FALSE(std::filesystem::exists("missing"));
  EXPECT_EQ(consoleBytes(), "LOG File Create Error: .\\missing\\errorlog.txt\r\r\n\r\n");
}

// ---- one record

const std::string kHeader =
    "ContentType=image/png\r\nLastModified=then\r\nURL=http://h/i/f.png\r\n"
    "Referer=http://h/d/p.html\r\n";

struct RecordCase {
  std::string name;
  std::string file;
  std::string log;         // "[P]" stands for the record path
  std::string outputName;  // the one file expected in the output folder; "" for none
  std::string output;      // its bytes
  RecordOutcome outcome = RecordOutcome::Converted;
  std::size_t warnings = 0;
};

class ConvertRecordTest : public DriverTest, public ::testing::WithParamInterface<RecordCase> {};

std::string withPath(std::string text, const std::string& path) {
  for (std::size_t at; (at = text.find("[P]")) != std::string::npos;) {
    text.replace(at + 1, 1, path);
  }
  return text;
}

std::vector<std::string> folderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST_P(ConvertRecordTest, LogsAndWrites) {
  const RecordCase& c = GetParam();
  std::filesystem::create_directory("out");
  writeFile("record.dat", c.file);
  ErrorLog log;
  RecordBuffer buffer;
  RunPatterns patterns = compileRunPatterns();
  const RecordVerdict result = convertRecord("record.dat", {"", "out"}, log, buffer, patterns);
  EXPECT_EQ(log.text, withPath(c.log, "record.dat"));
  EXPECT_EQ(result.outcome, c.outcome);
  EXPECT_EQ(result.missing.count(), c.warnings);
  EXPECT_EQ(result.bytesRead, c.file.size());
  if (c.outputName.empty()) {
    EXPECT_EQ(folderEntries("out"), std::vector<std::string>{});
  } else {
    EXPECT_EQ(folderEntries("out"), std::vector<std::string>{c.outputName});
    EXPECT_EQ(readFile("out/" + c.outputName), c.output);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Records, ConvertRecordTest,
    ::testing::Values(
        RecordCase{"Accepted", "\x01\x02\x03\x04" + kHeader + "\x89PNG\r\n\x1a\n\0\0"s, "",
                   "h_d_f.png", "\x89PNG\r\n\x1a\n\0\0"s},
        RecordCase{"TooShort", "abc", "ERROR: [P] RAK File Too Short\r\n", "", "",
                   RecordOutcome::TooShort},
        RecordCase{"OnlyThePrefix", "abcd",
                   "WARNING: [P] RAK Contains No ContentType\r\n"
                   "WARNING: [P] RAK Contains No LastModified\r\n"
                   "WARNING: [P] RAK Contains No URL\r\n"
                   "WARNING: [P] RAK Contains No Referer\r\n",
                   "__", "", RecordOutcome::Converted, 4},
        RecordCase{"ShortBody", "abcd" + kHeader + "GIF89", "", "h_d_f.png", "GIF89"},
        RecordCase{"ShortHtmlBody", "abcd" + kHeader + "<html>",
                   "ERROR: [P] RAK Contains HTML\r\n", "", "", RecordOutcome::Html},
        RecordCase{"Status", "abcd" + kHeader + "STATUS=404\r\nbody",
                   "EROOR: [P] RAK File Error STATUS=404\r\n", "", "", RecordOutcome::Status},
        RecordCase{"EmptyStatus", "abcd" + kHeader + "STATUS=\r\nbody",
                   "EROOR: [P] RAK File Error \r\n", "", "", RecordOutcome::Status},
        RecordCase{"Html", "abcd" + kHeader + "<HTML><body>", "ERROR: [P] RAK Contains HTML\r\n",
                   "", "", RecordOutcome::Html},
        RecordCase{"Doctype", "abcd" + kHeader + "<!DOCTYPE html>", "", "h_d_f.png",
                   "<!DOCTYPE html>"},
        RecordCase{"MissingKeys", "abcdURL=u/f.png\r\nReferer=a/b\r\nbody bytes",
                   "WARNING: [P] RAK Contains No ContentType\r\n"
                   "WARNING: [P] RAK Contains No LastModified\r\n",
                   "_a_f.png", "body bytes", RecordOutcome::Converted, 2},
        RecordCase{"ColonInHost", "abcdURL=u/f.png\r\nReferer=s://h:81/d/p\r\nLastModified=x\r\n"
                   "ContentType=y\r\n0123456789",
                   "", "h_81_d_f.png", "0123456789"}),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return info.param.name; });

TEST_F(DriverTest, TheConvertedFileGetsTheRecordTimes) {
  std::filesystem::create_directory("out");
  writeFile("record.dat", "abcd" + kHeader + "0123456789");
  fs::testing::setNanoTimes("record.dat", {1'600'000'000'123'000'000, 1'500'000'000'456'000'000});
  ErrorLog log;
  RecordBuffer buffer;
  RunPatterns patterns = compileRunPatterns();
  convertRecord("record.dat", {"", "out"}, log, buffer, patterns);
  const fs::testing::NanoTimes times = fs::testing::nanoTimes("out/h_d_f.png");
  EXPECT_EQ(times.lastAccess, 1'600'000'000'123'000'000);
  EXPECT_EQ(times.lastWrite, 1'500'000'000'456'000'000);
}

TEST_F(DriverTest, AFolderListedAsARecordCannotBeOpened) {
  std::filesystem::create_directory("folder.dat");
  ErrorLog log;
  RecordBuffer buffer;
  RunPatterns patterns = compileRunPatterns();
  EXPECT_EQ(convertRecord("folder.dat", {"", "out"}, log, buffer, patterns).outcome, RecordOutcome::OpenError);
  EXPECT_EQ(log.text, "EROOR: [folder.dat] RAK File Open Error\r\n");
}

TEST_F(DriverTest, AMissingRecordEndsTheRun) {
  ErrorLog log;
  RecordBuffer buffer;
  RunPatterns patterns = compileRunPatterns();
  EXPECT_THROW(convertRecord("missing.dat", {"", "out"}, log, buffer, patterns), Exception);
}

// ---- the whole run

TEST_F(DriverTest, ARunConvertsTheListedRecordsAndWritesTheLog) {
  writeFile("setting.txt", "rakbase=cache\r\noutbase=conv\r\n");
  writeFile("target.txt", "a.dat\r\nmissing-folder\r\n\r\n");
  std::filesystem::create_directories("cache/missing-folder");
  writeFile("cache/a.dat", "abcd" + kHeader + "0123456789");
  runConversion(*console_);
  EXPECT_EQ(readFile("conv/h_d_f.png"), "0123456789");
  EXPECT_EQ(readFile("conv/errorlog.txt"),
            "EROOR: [cache\\missing-folder] RAK File Open Error\r\n");
  EXPECT_EQ(consoleBytes(), "");
}

TEST_F(DriverTest, AMissingTargetListEndsTheRunAfterTheFolderIsMade) {
  writeFile("setting.txt", "outbase=conv\r\n");
  EXPECT_THROW(runConversion(*console_), Exception);
  EXPECT_TRUE(std::filesystem::is_directory("conv"));
}

}  // namespace
}  // namespace rak::run

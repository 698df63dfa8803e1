// What only a Windows build shows: names with a drive letter reach the system
// as they are.
#include <cstdlib>
#include <filesystem>

#include "harness.h"

namespace rak::e2e {
namespace {

namespace fs = std::filesystem;

// A folder of its own in the root of drive C:, named after a fresh
// temporary folder that keeps the name taken; both are removed afterwards.
struct DriveFolder {
  support::ScratchFolder reserved = caseFolder();
  std::string name = "C:\\" + reserved.path.filename().string() + "-drive";  // as the converter reads it
  DriveFolder() = default;
  DriveFolder(const DriveFolder&) = delete;
  DriveFolder& operator=(const DriveFolder&) = delete;
  ~DriveFolder() {
    std::error_code ignored;
    fs::remove_all(nativePath(name), ignored);
  }
};

// "outbase=C:\..." is made and written on drive C: itself, not under the
// working folder; under Wine drive C: is the prefix's drive_c folder.
TEST(DriveLetter, OutbaseOnDriveC) {
  DriveFolder drive;
  const std::string outbase = drive.name + "\\conv";
  const NanoTimes recordTimes{1'300'000'000'123'456'789, 1'200'000'000'987'654'321};
  const std::string body = "body on drive C";
  runAndCheck(RunCase{
      .name = "OutbaseOnDriveC",
      .given = {settings("rakbase=cache\r\noutbase=" + outbase + "\\\r\n"), targets("a.dat\r\n"),
                file("cache/a.dat", fullRecord(body), recordTimes)},
  });

  const fs::path converted = nativePath(outbase + "\\" + kName);
  ASSERT_TRUE(fs::exists(converted)) << converted;
  EXPECT_EQ((MilliTimes{1'300'000'000'123, 1'200'000'000'987}), readFileTimes(converted));
  EXPECT_EQ(body, readBytes(converted));
  // Nothing was logged, so there is no log.
  EXPECT_FALSE(fs::exists(nativePath(outbase + "\\errorlog.txt")));

  // Under Wine, drive C: is the prefix's drive_c, which this machine's
  // drive Z: shows as well.
  if (const char* prefix = std::getenv("WINEPREFIX")) {
    const fs::path inPrefix = nativePath(std::string("Z:") + prefix + "/drive_c/" +
                                         drive.name.substr(3) + "/conv/" + kName);
    EXPECT_TRUE(fs::exists(inPrefix)) << inPrefix;
  }
}

// A missing drive letter among the parents: the folder cannot be made, the
// message is written, and the record's file cannot be created.
TEST(DriveLetter, OutbaseOnAMissingDrive) {
  runAndCheck(RunCase{
      .name = "OutbaseOnAMissingDrive",
      .given = {settings("rakbase=cache\r\noutbase=Q:\\conv\r\n"), targets("a.dat\r\n"),
                file("cache/a.dat", fullRecord())},
      .stdoutBytes = kMkdirMessage + logCreateMessage("Q:\\conv\\errorlog.txt"),
  });
}

}  // namespace
}  // namespace rak::e2e

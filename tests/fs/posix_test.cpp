// What only the POSIX back-end does: Windows-style names mapped onto POSIX
// files (drive letters under the drives folder, backslashes as slashes), the
// system texts of strerror, and names with wildcards, which POSIX leaves to
// the file services to resolve.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "fs/failures.h"
#include "fs/file.h"
#include "fs/os.h"
#include "fs/path.h"
#include "fs/posix_name.h"
#include "fs/times.h"
#include "fs_fixture.h"
#include "fs_platform.h"

namespace rak::fs {
namespace {

namespace stdfs = std::filesystem;

TEST(PosixName, MapsDriveLettersAndBackslashesOnly) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"C:\\cache\\a.dat", "/mnt/c/cache/a.dat"},
      {"c:/cache", "/mnt/c/cache"},
      {"C:x", "/mnt/c/x"},
      {"C:", "/mnt/c"},
      {"z:\\", "/mnt/z/"},
      {".\\out", "./out"},
      {"./target.txt", "./target.txt"},
      {"\\sub\\0001.dat", "/sub/0001.dat"},
      {"host:81_dir_a.jpg", "host:81_dir_a.jpg"},  // only a letter makes a drive
      {"1:x", "1:x"},
      {"ab:c\\d", "ab:c/d"},
      {"a\\b:c\\C:d", "a/b:c/C:d"},  // a drive only at the start
      {"", ""},
  };
  for (const auto& [name, mapped] : cases) EXPECT_EQ(posixName(name, "/mnt"), mapped) << name;
}

TEST(PosixName, DrivesAreFoundUnderTheConfiguredFolder) {
  EXPECT_EQ(drivesRoot(), RAK_DRIVES_ROOT);
}


TEST(SystemText, IsTheCLibrarysDescription) {
  const std::vector<std::pair<int, const char*>> cases = {
      {ENOENT, "No such file or directory"}, {EISDIR, "Is a directory"},
      {EEXIST, "File exists"},               {ENOTDIR, "Not a directory"},
      {EINVAL, "Invalid argument"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(os::errorText(code), text) << code;
  EXPECT_EQ(os::invalidNameCode(), EINVAL);
}

using DriveLetters = FsTest;

TEST_F(DriveLetters, ReachFilesUnderTheDrivesFolder) {
  stdfs::create_directories(at("drives/c/cache"));
  writeFile(at("drives/c/cache/a.dat"), "drive");
  EXPECT_EQ(readWholeFile("C:\\cache\\a.dat"), "drive");
  stdfs::create_directories(at("drives/e/out"));
  File("E:\\out\\new.txt", FileMode::CreateOrTruncate).write("new");
  EXPECT_EQ(contents(at("drives/e/out/new.txt")), "new");
}

TEST_F(DriveLetters, AnswerForFoldersUnderTheDrivesFolder) {
  stdfs::create_directories(at("drives/d/cache"));
  EXPECT_TRUE(pathExists("D:\\cache"));
  EXPECT_TRUE(pathExists("d:"));
  EXPECT_FALSE(pathExists("E:\\"));
}

TEST_F(DriveLetters, FoldersAreCreatedUnderTheDrivesFolder) {
  stdfs::create_directories(at("drives/d"));
  mkdirRecurse("D:\\conv\\sub");
  EXPECT_TRUE(stdfs::is_directory(at("drives/d/conv/sub")));
  try {
    mkdirRecurse("D:\\out\\");
    ADD_FAILURE() << "no failure";
  } catch (const FileException& e) {
    EXPECT_EQ(e.message(), "D:\\out\\: File exists");
  }
  EXPECT_TRUE(stdfs::is_directory(at("drives/d/out")));
}

}  // namespace
}  // namespace rak::fs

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
#include "fs/folders.h"
#include "fs/os.h"
#include "fs/posix_name.h"
#include "fs/file_times.h"
#include "fs/whole_file.h"
#include "fs_fixture.h"
#include "fs_platform.h"
#include "support/expect_throw.h"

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
  // Formed into one string in turn: each form whole, whatever came before.
  std::string formed = "/a/form/left/over/from/an/earlier/name/longer/than/any";
  for (const auto& [name, mapped] : cases) {
    posixNameInto(formed, name, "/mnt");
    EXPECT_EQ(formed, mapped) << name;
  }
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
  if (const auto e = support::expectThrow<FileException>([] { mkdirRecurse("D:\\out\\"); })) {
    EXPECT_EQ(e->message(), "D:\\out\\: File exists");
  }
  EXPECT_TRUE(stdfs::is_directory(at("drives/d/out")));
}

using WildcardNames = FsTest;

constexpr std::int64_t kSecond = 1'000'000'000;

// Gives the file at `name` its own last-write time, `seconds` after 1970.
void stamp(const std::string& name, std::int64_t seconds) {
  testing::setNanoTimes(name, {seconds * kSecond, seconds * kSecond});
}

TEST_F(WildcardNames, ALiteralNameThatExistsIsTakenAsItIs) {
  writeFile(at("a*b"), "x");
  writeFile(at("a-b"), "x");
  stamp(at("a*b"), 20);
  stamp(at("a-b"), 10);
  EXPECT_EQ(readFileTimes(at("a*b")).lastWriteTime, 20000);
  EXPECT_EQ(readFileTimes(at("a?b")).lastWriteTime, 20000);  // "*" sorts before "-"
}

TEST_F(WildcardNames, TheFirstMatchInByteOrderGivesTheTimes) {
  struct Case {
    const char* pattern;
    std::int64_t seconds;  // of the entry that must be found
  };
  const std::vector<std::pair<const char*, std::int64_t>> entries = {
      {"b.dat", 1}, {"a.dat", 2},  {"B.dat", 3},          {"\xC3\xA9.dat", 4},
      {"ab.dat", 5}, {"a.txt", 6}, {"\xC3\xA9.bin", 7},
  };
  for (const auto& [name, seconds] : entries) {
    writeFile(at(name), "x");
    stamp(at(name), seconds);
  }
  const std::vector<Case> cases = {
      {"*.dat", 3},  // upper case sorts first
      {"a*", 2},         {"?.dat", 3}, {"??.dat", 5},   {"*b*", 5},
      {"a?t*", 6},       {"[?].dat", 0},  // no classes, "[" is a byte like others
      {"\xC3\xA9*", 7},  {"?.bin", 7},    // "?" takes a whole character
      {"??.bin", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    if (c.seconds == 0) {
      EXPECT_THROW(readFileTimes(at(c.pattern)), FileException);
    } else {
      EXPECT_EQ(readFileTimes(at(c.pattern)).lastWriteTime, c.seconds * 1000);
    }
  }
}

TEST_F(WildcardNames, OnlyTheLastPartIsSearched) {
  stdfs::create_directory(at("sub"));
  writeFile(at("sub/x.dat"), "x");
  if (const auto e = support::expectThrow<FileException>([&] { readFileTimes(at("s*\\x.dat")); })) {
    EXPECT_EQ(e->message(), at("s*\\x.dat") + ": No such file or directory");
    EXPECT_EQ(e->systemCode(), ENOENT);
  }
  EXPECT_EQ(readFileTimes(at("sub\\*")).lastWriteTime, readFileTimes(at("sub")).lastWriteTime)
      << "\".\" is the first entry of a folder";
}

}  // namespace
}  // namespace rak::fs

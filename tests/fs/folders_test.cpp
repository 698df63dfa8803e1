// pathExists, mkdirRecurse and removeFile on real folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "fs/failures.h"
#include "fs/folders.h"
#include "fs/os.h"
#include "fs_fixture.h"
#include "fs_platform.h"
#include "support/expect_throw.h"

namespace rak::fs {
namespace {

namespace stdfs = std::filesystem;
using testing::Failure;

// "<name>: <system text>" for the code the platform gives for `failure`.
std::string failureMessage(const std::string& name, Failure failure) {
  return name + ": " + os::errorText(testing::expectedCode(failure));
}

using PathExists = FsTest;

TEST_F(PathExists, AnswersForFilesFoldersAndMissingNames) {
  writeFile(at("file.txt"), "x");
  stdfs::create_directory(at("folder"));
  EXPECT_TRUE(pathExists(at("file.txt")));
  EXPECT_TRUE(pathExists(at("folder")));
  EXPECT_TRUE(pathExists("folder"));
  EXPECT_TRUE(pathExists(".\\folder"));
  EXPECT_FALSE(pathExists(at("missing")));
  EXPECT_FALSE(pathExists(at("file.txt/below")));
  EXPECT_FALSE(pathExists(""));
}

TEST_F(PathExists, RaisesForAByteThatIsNotUtf8) {
  EXPECT_THROW(pathExists("\x83"), UtfException);
}

using LookAtPath = FsTest;

// What is at a name, and whether this user may write there: open the file
// for writing, make a new name in the folder. What the test itself made,
// it may write.
TEST_F(LookAtPath, TellsTheKindAndWhetherThisUserMayWrite) {
  writeFile(at("file"), "x");
  stdfs::create_directory(at("folder"));
  const std::vector<std::pair<std::string, PathLook>> cases = {
      {at("file"), {PathKind::File, true}},
      {at("folder"), {PathKind::Folder, true}},
      {at("missing"), {PathKind::Missing, false}},
  };
  for (const auto& [name, expected] : cases) {
    SCOPED_TRACE(name);
    const PathLook look = lookAtPath(name);
    EXPECT_EQ(look.kind, expected.kind);
    EXPECT_EQ(look.kind, pathKind(name));
    EXPECT_EQ(look.writable, expected.writable);
  }
  EXPECT_THROW(lookAtPath("\x83"), UtfException);
}

using MkdirRecurse = FsTest;

TEST_F(MkdirRecurse, CreatesOneFolderUnderTheCurrentOne) {
  mkdirRecurse(".\\out");
  EXPECT_TRUE(stdfs::is_directory(at("out")));
}

TEST_F(MkdirRecurse, CreatesMissingParentsOutermostFirst) {
  mkdirRecurse(at("a/b\\c"));
  EXPECT_TRUE(stdfs::is_directory(at("a/b/c")));
}

TEST_F(MkdirRecurse, MissingDriveRaisesWithItsRootAndCreatesNothing) {
  if (const auto e = support::expectThrow<FileException>([] { mkdirRecurse("X:\\a\\b"); })) {
    EXPECT_EQ(e->message(), failureMessage("X:\\", Failure::NoSuchDrive));
  }
  EXPECT_TRUE(folderIsEmpty());
}

TEST_F(MkdirRecurse, NameEndingInAColonFailsInsteadOfClimbingForever) {
  for (const char* name : {"X:", "X:name", "abc:", "sub\\abc:\\d"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(mkdirRecurse(name), FileException);
  }
  EXPECT_TRUE(folderIsEmpty());
}

TEST_F(MkdirRecurse, TrailingBackslashCreatesTheFolderThenFindsItThere) {
  const std::string path = at("conv") + "\\";
  if (const auto e = support::expectThrow<FileException>([&] { mkdirRecurse(path); })) {
    EXPECT_EQ(e->message(), failureMessage(path, Failure::AlreadyExists));
  }
  EXPECT_TRUE(stdfs::is_directory(at("conv")));
}

TEST_F(MkdirRecurse, ExistingFolderRaises) {
  stdfs::create_directory(at("out"));
  EXPECT_THROW(mkdirRecurse(at("out")), FileException);
}

TEST_F(MkdirRecurse, ParentThatIsAFileRaisesWhenCreatingThePath) {
  writeFile(at("file"), "x");
  if (const auto e = support::expectThrow<FileException>([&] { mkdirRecurse(at("file\\sub")); })) {
    EXPECT_EQ(e->message(), failureMessage(at("file\\sub"), Failure::ParentIsAFile));
  }
  EXPECT_TRUE(stdfs::is_regular_file(at("file")));
}

// Deeply nested names: the climb passes every one without recursion to the
// first folder that exists.
std::string nestedBelow(std::string_view top) {
  std::string path(top);
  for (std::size_t level = 0; level < support::deepNestingLevels(); ++level) path += "\\a";
  return path;
}

TEST_F(MkdirRecurse, DeepNameBelowAFileClimbsToTheFileAndFailsThere) {
  writeFile(at("file"), "x");
  if (const auto e =
          support::expectThrow<FileException>([&] { mkdirRecurse(nestedBelow(at("file"))); })) {
    EXPECT_EQ(std::string(e->message()).rfind(at("file") + "\\a: ", 0), 0u)
        << e->message().substr(0, 200);
  }
  EXPECT_TRUE(stdfs::is_regular_file(at("file")));
}

using RemoveFile = FsTest;

TEST_F(RemoveFile, RemovesAFileByItsWindowsStyleName) {
  stdfs::create_directory(at("out"));
  writeFile(at("out/a.jpg"), "x");
  removeFile(".\\out\\a.jpg");
  EXPECT_FALSE(stdfs::exists(at("out/a.jpg")));
}

TEST_F(RemoveFile, RaisesForAMissingFileAndLeavesFoldersAlone) {
  stdfs::create_directory(at("folder"));
  for (const char* name : {"missing.txt", "folder"}) {
    SCOPED_TRACE(name);
    if (const auto failure = support::expectThrow<FileException>([&] { removeFile(name); })) {
      EXPECT_EQ(std::string(failure->message()).rfind(std::string(name) + ": ", 0), 0u)
          << failure->message();
    }
  }
  EXPECT_TRUE(stdfs::is_directory(at("folder")));
  EXPECT_THROW(removeFile("\x83"), UtfException);
}

}  // namespace
}  // namespace rak::fs

// readWholeFile and the File stream on real files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fs/failures.h"
#include "fs/file.h"
#include "fs/folders.h"
#include "fs/os.h"
#include "fs/whole_file.h"
#include "fs_fixture.h"
#include "fs_platform.h"
#include "support/expect_throw.h"

namespace rak::fs {
namespace {

namespace stdfs = std::filesystem;

std::string everyByteValue() {
  std::string bytes;
  for (int round = 0; round < 40; ++round) {
    for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
  }
  return bytes;
}

// The counts of 1000-byte reads, testing atEnd before each, until the end.
std::vector<std::size_t> blockCounts(File& file) {
  std::vector<std::size_t> counts;
  char buffer[1000];
  while (!file.atEnd() && counts.size() < 10) counts.push_back(file.read(buffer, sizeof buffer));
  return counts;
}

using ReadWholeFile = FsTest;

TEST_F(ReadWholeFile, ReturnsEveryByteIncludingNul) {
  const std::string bytes = everyByteValue();
  writeFile(at("data.bin"), bytes);
  EXPECT_EQ(readWholeFile(at("data.bin")), bytes);
}

TEST_F(ReadWholeFile, EmptyFileGivesEmptyBytes) {
  writeFile(at("empty"), "");
  EXPECT_EQ(readWholeFile(at("empty")), "");
}

TEST_F(ReadWholeFile, RelativeNamesWithEitherSeparatorReachTheFile) {
  writeFile(at("local.txt"), "here");
  EXPECT_EQ(readWholeFile(".\\local.txt"), "here");
  EXPECT_EQ(readWholeFile("./local.txt"), "here");
}

// Each length of UTF-8 sequence, up to the four bytes that become a UTF-16
// surrogate pair on Windows; the files are made through the standard library.
TEST_F(ReadWholeFile, NamesInUtf8ReachTheFile) {
  for (const char* name : {"caf\xC3\xA9", "\xE2\x82\xAC 5", "\xF0\x9F\x98\x80.dat",
                           "\xF4\x8F\xBF\xBF\xF0\x90\x80\x80"}) {
    SCOPED_TRACE(name);
    writeFile(at(name), name);
    EXPECT_EQ(readWholeFile(at(name)), name);
    EXPECT_TRUE(pathExists(at(name)));
  }
}

TEST_F(ReadWholeFile, FailuresNameTheStepTheFileAndTheSystemText) {
  using testing::Failure;
  stdfs::create_directory(at("folder"));
  const std::vector<std::pair<std::string, Failure>> cases = {
      {"./target.txt", Failure::NoSuchFile},
      {at("folder"), Failure::IsAFolder},
      {"Q:\\x", Failure::FileOnNoSuchDrive},
  };
  for (const auto& [name, failure] : cases) {
    const os::ErrorCode code = testing::expectedCode(failure);
    const std::string message = "Cannot open file to read: " + name + ": " + os::errorText(code);
    SCOPED_TRACE(name);
    const auto read = [&name = name] { readWholeFile(name); };
    if (const auto e = support::expectThrow<FileException>(read)) {
      EXPECT_EQ(e->message(), message);
      EXPECT_EQ(e->reportText(), "rak::fs::FileException: " + message);
      EXPECT_EQ(e->systemCode(), code);
    }
  }
}

using FileStream = FsTest;

TEST_F(FileStream, ReadsInBlocksUntilAtEnd) {
  struct Case {
    std::size_t size;
    std::vector<std::size_t> counts;
  };
  const std::vector<Case> cases = {
      {2500, {1000, 1000, 500}}, {2000, {1000, 1000}}, {0, {}}, {1, {1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    writeFile(at("blocks"), std::string(c.size, 'r'));
    File file(at("blocks"), FileMode::ReadExisting);
    EXPECT_EQ(blockCounts(file), c.counts);
    EXPECT_TRUE(file.atEnd());
  }
}

TEST_F(FileStream, ReadDeliversTheBytesAndLeavesTheRestOfTheBuffer) {
  writeFile(at("abc"), "abc");
  File file(at("abc"), FileMode::ReadExisting);
  EXPECT_TRUE(file.canRead());
  EXPECT_FALSE(file.canWrite());
  EXPECT_EQ(file.size(), 3);
  std::string buffer(8, '.');
  EXPECT_EQ(file.read(buffer.data(), buffer.size()), 3u);
  EXPECT_EQ(buffer, "abc.....");
  EXPECT_EQ(file.position(), 3);
}

TEST_F(FileStream, EndSeenIsSetByAnEmptyReadAndClearedByAPositionQuery) {
  writeFile(at("two"), "ab");
  File file(at("two"), FileMode::ReadExisting);
  char buffer[4];
  EXPECT_EQ(file.read(buffer, 0), 0u);
  EXPECT_TRUE(file.endSeen());  // a read of an empty buffer delivers no byte either
  EXPECT_EQ(file.position(), 0);
  EXPECT_FALSE(file.endSeen());
  EXPECT_FALSE(file.atEnd());
  EXPECT_EQ(file.read(buffer, 4), 2u);
  EXPECT_EQ(file.read(buffer, 4), 0u);
  EXPECT_TRUE(file.endSeen());
  EXPECT_TRUE(file.atEnd());
  EXPECT_EQ(file.seekCurrent(-1), 1);
  EXPECT_FALSE(file.endSeen());
  EXPECT_EQ(file.read(buffer, 4), 1u);
  EXPECT_EQ(buffer[0], 'b');
}

TEST_F(FileStream, FollowsAFileThatGrowsWhileItIsRead) {
  writeFile(at("growing"), "ab");
  File reader(at("growing"), FileMode::ReadExisting);
  char buffer[8];
  EXPECT_EQ(reader.read(buffer, sizeof buffer), 2u);
  EXPECT_TRUE(reader.atEnd());
  {
    File writer(at("growing"), FileMode::CreateOrTruncate);  // others may write meanwhile
    EXPECT_EQ(writer.write("abcd"), 4u);
  }
  EXPECT_FALSE(reader.atEnd());
  EXPECT_EQ(reader.read(buffer, sizeof buffer), 2u);
  EXPECT_TRUE(reader.atEnd());

  // Also when it grows between the open and the first end test, for which
  // the open may already have learned the size.
  writeFile(at("late"), "ab");
  File late(at("late"), FileMode::ReadExisting);
  {
    File writer(at("late"), FileMode::CreateOrTruncate);
    EXPECT_EQ(writer.write("abcd"), 4u);
  }
  EXPECT_FALSE(late.atEnd());
  EXPECT_EQ(late.read(buffer, sizeof buffer), 4u);
  EXPECT_TRUE(late.atEnd());
  EXPECT_EQ(late.size(), 4);
}

TEST_F(FileStream, SizesAndPositionsBeyondFourGigabytes) {
  const std::int64_t size = (std::int64_t{1} << 32) + 10;
  writeFile(at("sparse"), "");
  stdfs::resize_file(at("sparse"), static_cast<std::uintmax_t>(size));
  File file(at("sparse"), FileMode::ReadExisting);
  EXPECT_EQ(file.size(), size);
  EXPECT_EQ(file.seekCurrent(size - 4), size - 4);
  char buffer[16];
  EXPECT_EQ(file.read(buffer, sizeof buffer), 4u);
  EXPECT_TRUE(file.atEnd());
}

TEST_F(FileStream, WritesAndTruncates) {
  writeFile(at("out"), "old contents");
  {
    File file(at("out"), FileMode::CreateOrTruncate);
    EXPECT_TRUE(file.canWrite());
    EXPECT_FALSE(file.canRead());
  }
  EXPECT_EQ(contents(at("out")), "");
  {
    File file(at("out"), FileMode::CreateOrTruncate);
    EXPECT_EQ(file.write(""), 0u);
    EXPECT_EQ(file.write(std::string_view("a\0b", 3)), 3u);
    EXPECT_EQ(file.write("cd"), 2u);
    file.flush();
    EXPECT_EQ(file.position(), 5);
  }
  EXPECT_EQ(contents(at("out")), std::string("a\0bcd", 5));
}

TEST_F(FileStream, OpenFailuresRaiseOpenExceptionWithTheName) {
  stdfs::create_directory(at("folder"));
  const std::vector<std::pair<std::string, FileMode>> cases = {
      {at("missing"), FileMode::ReadExisting},
      {at("folder"), FileMode::ReadExisting},
      {at("folder"), FileMode::CreateOrTruncate},
      {at("no-such-folder\\new"), FileMode::CreateOrTruncate},
  };
  for (const auto& [name, mode] : cases) {
    SCOPED_TRACE(name);
    const auto open = [&name = name, &mode = mode] { File file(name, mode); };
    if (const auto e = support::expectThrow<OpenException>(open)) {
      EXPECT_EQ(e->message(), "Cannot open or create file '" + name + "'");
      EXPECT_EQ(e->reportText(), "rak::fs::OpenException: Cannot open or create file '" + name + "'");
    }
  }
  EXPECT_FALSE(stdfs::exists(at("no-such-folder")));
}

TEST_F(FileStream, ReadOnlyFileCannotBeTruncated) {
  writeFile(at("locked"), "keep");
  stdfs::permissions(at("locked"), stdfs::perms::owner_read);
  if (std::ofstream(at("locked"), std::ios::app)) GTEST_SKIP() << "permissions not enforced for this user";
  EXPECT_THROW(File(at("locked"), FileMode::CreateOrTruncate), OpenException);
  EXPECT_EQ(contents(at("locked")), "keep");
}

// A file read keeping its last-access time keeps it for its owner (where
// the system moves it, the close puts it back), and the close says it did
// not stay moved; the run's own reads look at no time and say the same.
TEST_F(FileStream, TheCloseTellsWhetherAKeptAccessTimeStayedMoved) {
  writeFile(at("record"), "record bytes");
  // Older than the last write: a plain read moves it even under relatime.
  testing::setNanoTimes(at("record"), {5'000'000'000, 7'000'000'000});
  for (const FileMode mode : {FileMode::ReadKeepingAccessTime, FileMode::ReadExisting}) {
    SCOPED_TRACE(mode == FileMode::ReadExisting ? "the run's reading" : "keeping the time");
    File file(at("record"), mode);
    char block[4];
    while (!file.atEnd()) file.read(block, sizeof block);
    file.close();
    EXPECT_FALSE(file.accessTimeMoved());
    if (mode == FileMode::ReadKeepingAccessTime) {
      EXPECT_EQ(testing::nanoTimes(at("record")).lastAccess, 5'000'000'000);
    }
  }
}

TEST_F(FileStream, UseAgainstItsModeRaises) {
  writeFile(at("f"), "x");
  char buffer[4];
  File writer(at("f"), FileMode::CreateOrTruncate);
  if (const auto e =
          support::expectThrow<ReadException>([&] { writer.read(buffer, sizeof buffer); })) {
    EXPECT_EQ(e->reportText(), "rak::fs::ReadException: Stream is not readable");
  }
  File reader(at("f"), FileMode::ReadExisting);
  if (const auto e = support::expectThrow<WriteException>([&] { reader.write("x"); })) {
    EXPECT_EQ(e->reportText(), "rak::fs::WriteException: Stream is not writeable");
  }
}

TEST_F(FileStream, CloseClearsTheStateAndAPositionQueryThenFails) {
  writeFile(at("f"), "x");
  File file(at("f"), FileMode::ReadExisting);
  file.close();
  EXPECT_FALSE(file.isOpen());
  EXPECT_FALSE(file.canRead());
  EXPECT_FALSE(file.canSeek());
  file.close();  // a second close does nothing
  char buffer[1];
  EXPECT_THROW(file.read(buffer, 1), ReadException);
  EXPECT_FALSE(file.atEnd());  // without positions there is no end to see
  if (const auto e = support::expectThrow<SeekException>([&] { file.position(); })) {
    EXPECT_STREQ(e->what(), "unable to move file pointer");
  }
}

}  // namespace
}  // namespace rak::fs

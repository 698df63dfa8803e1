// File times: the millisecond conversions and reading and setting real times.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "fs/failures.h"
#include "fs/file.h"
#include "fs/file_times.h"
#include "fs/os.h"
#include "fs/epochs.h"
#include "fs_fixture.h"
#include "fs_platform.h"
#include "support/expect_throw.h"

namespace rak::fs {
namespace {

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

TEST(FileTimeConversion, FileTimeToMillisRoundsDownFrom1601) {
  const std::vector<std::pair<std::uint64_t, std::int64_t>> cases = {
      {116444736000000000u, 0},
      {116444736000009999u, 0},
      {116444736000010000u, 1},
      {116444735999999999u, -1},  // just before 1970
      {0u, -11644473600000},
      {116444736000000000u + 1234567890123ull * 10000 + 4567, 1234567890123},
      {0x7FFFFFFFFFFFFFFFu, 910692730085477},  // the last time the system splits
      {0x8000000000000000u, kUnknownTime},
      {0xFFFFFFFFFFFFFFFFu, kUnknownTime},
  };
  for (const auto& [fileTime, millis] : cases) EXPECT_EQ(fileTimeToMillis(fileTime), millis) << fileTime;
}

TEST(FileTimeConversion, MillisToFileTimeClampsToWhatTheSystemHolds) {
  const std::vector<std::pair<std::int64_t, std::uint64_t>> cases = {
      {0, 116444736000000000u},
      {1, 116444736000010000u},
      {-1, 116444735999990000u},
      {-11644473600000, 0u},
      {-11644473600001, 0u},
      {kUnknownTime, 0u},
      {910692730085477, 9223372036854770000u},
      {910692730085478, 0x7FFFFFFFFFFFFFFFu},
      {kInt64Max, 0x7FFFFFFFFFFFFFFFu},
  };
  for (const auto& [millis, fileTime] : cases) EXPECT_EQ(millisToFileTime(millis), fileTime) << millis;
}

TEST(UnixTimeConversion, RoundsDownAlsoBefore1970) {
  struct Case {
    UnixTime unixTime;
    std::int64_t millis;
  };
  const std::vector<Case> cases = {
      {{0, 0}, 0},
      {{0, 999999}, 0},
      {{0, 1000000}, 1},
      {{1234567890, 123456789}, 1234567890123},
      {{-1, 500000000}, -500},
      {{-1, 999500000}, -1},  // -0.5 ms
      {{-1, 0}, -1000},
      {{kInt64Max / 1000, 0}, kUnknownTime},
      {{-(kInt64Max / 1000), 0}, kUnknownTime},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(unixTimeToMillis(c.unixTime), c.millis) << c.unixTime.seconds << "." << c.unixTime.nanoseconds;
  }
}

TEST(UnixTimeConversion, MillisSplitIntoSecondsAndANonNegativeRemainder) {
  const std::vector<std::pair<std::int64_t, UnixTime>> cases = {
      {0, {0, 0}},
      {1999, {1, 999000000}},
      {-1, {-1, 999000000}},
      {-1000, {-1, 0}},
      {-1001, {-2, 999000000}},
      {std::numeric_limits<std::int64_t>::min(), {-9223372036854776, 192000000}},
  };
  for (const auto& [millis, unixTime] : cases) {
    const UnixTime split = millisToUnixTime(millis);
    EXPECT_EQ(split.seconds, unixTime.seconds) << millis;
    EXPECT_EQ(split.nanoseconds, unixTime.nanoseconds) << millis;
  }
}

using testing::nanoTimes;
using testing::setNanoTimes;

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

using FileTimesOnDisk = FsTest;

TEST_F(FileTimesOnDisk, CopyingTimesTruncatesToTheMillisecond) {
  writeFile(at("record.dat"), "record");
  writeFile(at("converted"), "body");
  // Sub-millisecond digits as fine as every platform keeps them (100 ns).
  setNanoTimes(at("record.dat"), {1234567890 * kNanosPerSecond + 987654300,
                                  -86400 * kNanosPerSecond + 123999900});

  const FileTimes times = readFileTimes(at("record.dat"));
  EXPECT_EQ(times.lastAccessTime, 1234567890987);
  EXPECT_EQ(times.lastWriteTime, -86400000 + 123);

  applyFileTimes(at("converted"), times.lastAccessTime, times.lastWriteTime);
  const testing::NanoTimes copied = nanoTimes(at("converted"));
  EXPECT_EQ(copied.lastAccess, 1234567890 * kNanosPerSecond + 987000000);
  EXPECT_EQ(copied.lastWrite, -86400 * kNanosPerSecond + 123000000);
  EXPECT_EQ(readFileTimes(at("converted")).lastWriteTime, times.lastWriteTime);
}

TEST_F(FileTimesOnDisk, ApplyingLeavesTheCreationTimeAlone) {
  writeFile(at("f"), "x");
  const std::int64_t created = readFileTimes(at("f")).creationTime;
  applyFileTimes(at("f"), 0, 0);
  const FileTimes after = readFileTimes(at("f"));
  if (testing::creationTimeFollowsLastWrite()) {
    EXPECT_EQ(after.creationTime, after.lastWriteTime);
  } else {
    EXPECT_EQ(after.creationTime, created);
  }
}

TEST_F(FileTimesOnDisk, AnUnknownTimeIsLeftAsItWas) {
  writeFile(at("f"), "x");
  applyFileTimes(at("f"), 5000, 7000);
  applyFileTimes(at("f"), kUnknownTime, 9000);
  const FileTimes times = readFileTimes(at("f"));
  EXPECT_EQ(times.lastAccessTime, 5000);
  EXPECT_EQ(times.lastWriteTime, 9000);
}

TEST_F(FileTimesOnDisk, FolderHasTimesToo) {
  std::filesystem::create_directory(at("folder"));
  setNanoTimes(at("folder"), {100 * kNanosPerSecond, 200 * kNanosPerSecond + 5000000});
  const FileTimes times = readFileTimes(at("folder"));
  EXPECT_EQ(times.lastAccessTime, 100000);
  EXPECT_EQ(times.lastWriteTime, 200005);
}

TEST_F(FileTimesOnDisk, FailuresNameTheFileAndTheSystemText) {
  std::filesystem::create_directory(at("folder"));
  const std::string missing = at("missing.dat");
  const auto text = [](testing::Failure failure) {
    return os::errorText(testing::expectedCode(failure));
  };
  const std::string noSuchFile = text(testing::Failure::NoSuchFile);
  const std::vector<std::pair<std::function<void()>, std::string>> cases = {
      {[&] { readFileTimes(missing); }, missing + ": " + noSuchFile},
      {[&] { applyFileTimes(missing, 0, 0); },
       "Cannot open file to set times: " + missing + ": " + noSuchFile},
      {[&] { applyFileTimes(at("folder"), 0, 0); },
       "Cannot open file to set times: " + at("folder") + ": " +
           text(testing::Failure::IsAFolder)},
  };
  for (const auto& [call, message] : cases) {
    SCOPED_TRACE(message);
    if (const auto e = support::expectThrow<FileException>(call)) {
      EXPECT_EQ(e->message(), message);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// A name with wildcards that is not itself there gives the times of the entry
// that matches it; the platforms order several matches differently.
TEST_F(FileTimesOnDisk, AWildcardNameGivesTheTimesOfTheEntryItMatches) {
  writeFile(at("only.dat"), "x");
  writeFile(at("other.txt"), "x");
  setNanoTimes(at("only.dat"), {3000 * kNanosPerSecond, 4000 * kNanosPerSecond});
  setNanoTimes(at("other.txt"), {5000 * kNanosPerSecond, 6000 * kNanosPerSecond});
  for (const char* pattern : {"*.dat", "onl?.dat", "o*y.d?t", "only.dat*"}) {
    SCOPED_TRACE(pattern);
    const FileTimes times = readFileTimes(at(pattern));
    EXPECT_EQ(times.lastAccessTime, 3000000);
    EXPECT_EQ(times.lastWriteTime, 4000000);
  }
  for (const char* pattern : {"*.png", "?.dat", "only?.dat"}) {
    SCOPED_TRACE(pattern);
    if (const auto e = support::expectThrow<FileException>([&] { readFileTimes(at(pattern)); })) {
      EXPECT_EQ(e->message(), at(pattern) + ": " +
                                  os::errorText(testing::expectedCode(testing::Failure::NoSuchFile)));
    }
  }
}

}  // namespace
}  // namespace rak::fs

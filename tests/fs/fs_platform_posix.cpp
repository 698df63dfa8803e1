// The POSIX side of the file-service tests' platform needs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "fs/posix_name.h"
#include "fs_platform.h"

namespace rak::fs::testing {

namespace {

std::string savedDrivesRoot;

timespec toTimespec(std::int64_t nanos) {
  constexpr std::int64_t kPerSecond = 1'000'000'000;
  std::int64_t rest = nanos % kPerSecond;
  std::int64_t seconds = nanos / kPerSecond;
  if (rest < 0) {  // tv_nsec is never negative
    rest += kPerSecond;
    --seconds;
  }
  timespec time{};
  time.tv_sec = static_cast<time_t>(seconds);
  time.tv_nsec = static_cast<long>(rest);
  return time;
}

std::int64_t toNanos(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

}  // namespace

void redirectDrives(const std::string& folder) {
  savedDrivesRoot = drivesRoot();
  setDrivesRootForTesting(folder);
}

void restoreDrives() { setDrivesRootForTesting(savedDrivesRoot); }

os::ErrorCode expectedCode(Failure failure) {
  switch (failure) {
    case Failure::NoSuchFile:
    case Failure::NoSuchFolder:
    case Failure::NoSuchDrive:
    case Failure::FileOnNoSuchDrive:
      return ENOENT;
    case Failure::IsAFolder:
      return EISDIR;
    case Failure::AlreadyExists:
      return EEXIST;
    case Failure::ParentIsAFile:
      return ENOTDIR;
  }
  return 0;
}

bool creationTimeFollowsLastWrite() { return false; }

int deepNestingLevels() { return 100'000; }

void setNanoTimes(const std::string& name, NanoTimes times) {
  const timespec both[2] = {toTimespec(times.lastAccess), toTimespec(times.lastWrite)};
  ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), both, 0), 0) << name;
}

NanoTimes nanoTimes(const std::string& name) {
  struct stat status {};
  EXPECT_EQ(::stat(name.c_str(), &status), 0) << name;
  return {toNanos(status.st_atim), toNanos(status.st_mtim)};
}

}  // namespace rak::fs::testing

// The tests' platform facts on POSIX; file times with utimensat and lstat,
// to the nanosecond.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "support/files.h"
#include "support/platform.h"

namespace rak::support {

namespace {

std::runtime_error failure(const char* what, const std::filesystem::path& entry) {
  return std::runtime_error(std::string(what) + " " + entry.string() + ": " + std::strerror(errno));
}

// Rounded towards minus infinity: tv_nsec is never negative, so a time
// before 1970 has seconds below it and nanoseconds above.
timespec toTimespec(std::int64_t nanos) {
  constexpr std::int64_t kPerSecond = 1'000'000'000;
  std::int64_t seconds = nanos / kPerSecond;
  std::int64_t rest = nanos % kPerSecond;
  if (rest < 0) {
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

std::filesystem::path nativePath(std::string_view name) { return std::filesystem::path(name); }
std::string nativeName(const std::filesystem::path& path) { return path.string(); }
std::string genericName(const std::filesystem::path& path) { return path.generic_string(); }

std::size_t deepNestingLevels() { return 100'000; }

bool runsUnderWine() { return false; }

void setFileTimes(const std::filesystem::path& entry, NanoTimes times) {
  const timespec both[2] = {toTimespec(times.lastAccess), toTimespec(times.lastWrite)};
  if (::utimensat(AT_FDCWD, entry.c_str(), both, AT_SYMLINK_NOFOLLOW) != 0) {
    throw failure("cannot set the times of", entry);
  }
}

NanoTimes fileTimes(const std::filesystem::path& entry) {
  struct stat status {};
  if (::lstat(entry.c_str(), &status) != 0) throw failure("cannot read the times of", entry);
  return {toNanos(status.st_atim), toNanos(status.st_mtim)};
}

}  // namespace rak::support

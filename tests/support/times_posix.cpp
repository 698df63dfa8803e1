// File times on POSIX: utimensat and lstat, to the nanosecond.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "support/files.h"
#include "support/timespec_posix.h"

namespace rak::support {

namespace {

std::runtime_error failure(const char* what, const std::filesystem::path& entry) {
  return std::runtime_error(std::string(what) + " " + entry.string() + ": " + std::strerror(errno));
}

}  // namespace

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

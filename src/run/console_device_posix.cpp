#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "run/console_device.h"

namespace rak::run {

DeviceHandle standardOutputDevice() noexcept {
  // A write into a closed pipe then fails with EPIPE, which the console and
  // the report handle like a full disk, rather than killing the process.
  static const bool brokenPipesIgnored = ::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
  static_cast<void>(brokenPipesIgnored);
  return STDOUT_FILENO;
}

bool isCharacterDevice(DeviceHandle device) noexcept {
  struct stat info {};
  return ::fstat(static_cast<int>(device), &info) == 0 && S_ISCHR(info.st_mode);
}

bool writeAllToDevice(DeviceHandle device, const char* bytes, std::size_t length) noexcept {
  while (length > 0) {
    const ssize_t written = ::write(static_cast<int>(device), bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) return false;
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace rak::run

// The standard handles on POSIX systems.
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/interrupt.h"
#include "console/handles.h"

namespace rak::console {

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

// A write blocked on a reader that takes nothing (a stalled pipe, a terminal
// held with Ctrl+S) returns early when an interrupt arrives, the handlers
// being installed without restarting: then the rest is given up, so that the
// interrupt ends the run rather than waiting on the reader. While a console
// write is under way after an interrupt, its signal comes again every few
// milliseconds (app/interrupts_posix.cpp), so that a write begun after the
// interrupt, or in the instant before it, is cut short too (guardConsoleWrite
// starts that).
bool writeAllToDevice(DeviceHandle device, const char* bytes, std::size_t length) noexcept {
  markConsoleWriting(true);
  guardConsoleWrite();
  bool complete = true;
  while (length > 0) {
    const ssize_t written = ::write(static_cast<int>(device), bytes, length);
    if (written < 0) {
      if (errno == EINTR && !interruptRequested()) continue;
      complete = false;
      break;
    }
    if (written == 0) {
      complete = false;
      break;
    }
    bytes += written;
    length -= static_cast<std::size_t>(written);
    if (length > 0 && interruptRequested()) {  // cut short by the interrupt
      complete = false;
      break;
    }
  }
  markConsoleWriting(false);
  return complete;
}

// A terminal takes CR and ESC [ K as it is; no mode is changed.
bool standardErrorIsTerminal() noexcept { return ::isatty(STDERR_FILENO) == 1; }

void restoreStandardErrorMode() noexcept {}

std::size_t standardErrorColumns() noexcept {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

bool standardErrorInForeground() noexcept {
  // A terminal that is not the controlling one (tcgetpgrp fails) stops no one.
  const pid_t foreground = ::tcgetpgrp(STDERR_FILENO);
  return foreground < 0 || foreground == ::getpgrp();
}

bool writeStandardError(std::string_view text) noexcept {
  return writeAllToDevice(STDERR_FILENO, text.data(), text.size());
}

}  // namespace rak::console

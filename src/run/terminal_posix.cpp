// Standard error as a terminal on POSIX systems.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "run/terminal.h"

namespace rak::run {

bool standardErrorIsTerminal() noexcept { return ::isatty(STDERR_FILENO) == 1; }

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
  const char* bytes = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, bytes, left);
    if (written <= 0) {
      if (written < 0 && errno == EINTR) continue;
      return false;
    }
    bytes += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace rak::run

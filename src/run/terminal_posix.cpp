// Standard error as a terminal on POSIX systems.
#include <sys/ioctl.h>
#include <unistd.h>

#include "run/console_device.h"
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
  return writeAllToDevice(STDERR_FILENO, text.data(), text.size());
}

}  // namespace rak::run

#include "run/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/failure.h"

namespace rak::run {

namespace {

// Writes all `length` bytes; false when the system refuses (a closed
// descriptor, a full disk). Only async-signal-safe calls.
bool writeAll(int fd, const char* bytes, std::size_t length) noexcept {
  while (length > 0) {
    const ssize_t written = ::write(fd, bytes, length);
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

void putByte(ConsoleStream& console, char byte) {
  console.buffer[console.length++] = byte;
  if (console.length == kConsoleBufferSize) consoleFlush(console);
}

ConsoleStream* theStandardConsole = nullptr;

void flushStandardConsoleAtExit() {
  if (theStandardConsole != nullptr) consoleFlushQuietly(*theStandardConsole);
}

}  // namespace

void openConsole(ConsoleStream& console, int fd) {
  console.fd = fd;
  console.flushAtEachLineFeed = ::isatty(fd) == 1;
  console.length = 0;
}

void consoleWrite(ConsoleStream& console, std::string_view text) {
  for (char byte : text) {
    if (byte == '\n') {
      putByte(console, '\r');
      putByte(console, '\n');
      if (console.flushAtEachLineFeed) consoleFlush(console);
    } else {
      putByte(console, byte);
    }
  }
}

void consoleFlush(ConsoleStream& console) {
  const std::size_t length = console.length;
  console.length = 0;
  if (!writeAll(console.fd, console.buffer, length)) throw Exception("Enforcement failed");
}

void consoleFlushQuietly(ConsoleStream& console) noexcept {
  const std::size_t length = console.length;
  console.length = 0;
  writeAll(console.fd, console.buffer, length);
}

ConsoleStream& standardConsole() {
  if (theStandardConsole == nullptr) {
    static ConsoleStream console;
    openConsole(console, STDOUT_FILENO);
    theStandardConsole = &console;
    std::atexit(flushStandardConsoleAtExit);
  }
  return *theStandardConsole;
}

ConsoleStream* openedStandardConsole() noexcept { return theStandardConsole; }

}  // namespace rak::run

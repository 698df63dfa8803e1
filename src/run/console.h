// The console stream: a small buffered stream over a file descriptor
// (standard output for the run) that writes every LF as CR LF. When the
// descriptor is a terminal it is flushed at each LF; otherwise it collects up
// to 16384 bytes and is flushed when full and when the process exits.
//
// It is a plain buffer and a length, so that the fault handler can still
// write out what it holds with write(2) alone.
#pragma once

#include <cstddef>
#include <string_view>

namespace rak::run {

inline constexpr std::size_t kConsoleBufferSize = 16384;

struct ConsoleStream {
  int fd = 1;
  bool flushAtEachLineFeed = false;
  std::size_t length = 0;
  char buffer[kConsoleBufferSize];
};

// A stream over `fd` that flushes at each LF exactly when `fd` is a terminal.
void openConsole(ConsoleStream& console, int fd);

// Writes `text`, every LF as CR LF. A flush that meets a write error raises
// rak::Exception "Enforcement failed"; the bytes it held are dropped.
void consoleWrite(ConsoleStream& console, std::string_view text);

// Writes out what the buffer holds; raises like consoleWrite.
void consoleFlush(ConsoleStream& console);

// Writes out what the buffer holds and ignores every failure; safe inside a
// signal handler (write(2) only).
void consoleFlushQuietly(ConsoleStream& console) noexcept;

// The run's console over standard output, opened on first use; its buffer is
// written out at normal process exit, after anything main itself writes.
ConsoleStream& standardConsole();

// The standard console if it has been opened, else nullptr; for the fault
// handler, which must not open it.
ConsoleStream* openedStandardConsole() noexcept;

}  // namespace rak::run

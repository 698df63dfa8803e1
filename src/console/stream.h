// The console stream: a small buffered stream over a device (standard output
// for the run) that writes every LF as CR LF and every other byte as it is.
// When the device is a character device (a terminal, the null device) it is
// flushed at each LF; otherwise it collects up to 16384 bytes and is flushed
// when full and when the process exits.
//
// It is a plain buffer and a length, so that the fault handler can still
// write out what it holds with one plain system call.
#pragma once

#include <cstddef>
#include <string_view>

#include "console/handles.h"

namespace rak::console {

inline constexpr std::size_t kConsoleBufferSize = 16384;

struct ConsoleStream {
  DeviceHandle device = -1;
  bool flushAtEachLineFeed = false;
  std::size_t length = 0;
  char buffer[kConsoleBufferSize];
};

// A stream over `device` that flushes at each LF exactly when `device` is a
// character device.
void openConsole(ConsoleStream& console, DeviceHandle device);

// Writes `text`, every LF as CR LF. A flush that meets a write error raises
// rak::Exception "Enforcement failed"; the bytes it held are dropped.
void consoleWrite(ConsoleStream& console, std::string_view text);

// Writes out what the buffer holds; raises like consoleWrite.
void consoleFlush(ConsoleStream& console);

// Writes out what the buffer holds and ignores every failure; safe inside a
// fault handler.
void consoleFlushQuietly(ConsoleStream& console) noexcept;

// The run's console over standard output, opened on first use; its buffer is
// written out at normal process exit, after anything main itself writes.
ConsoleStream& standardConsole();

// The standard console if it has been opened, else nullptr; for the fault
// handler, which must not open it.
ConsoleStream* openedStandardConsole() noexcept;

}  // namespace rak::console

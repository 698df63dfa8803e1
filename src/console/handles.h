// The process's standard handles as the console and the failure report use
// them: standard output (or any other handle a test gives) as a device that
// takes bytes, and standard error as a person's terminal. One implementation
// per platform is compiled in (handles_posix.cpp, handles_win32.cpp).
//
// Every call here is safe inside a fault handler: plain system calls, no
// allocation, no locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rak::console {

// A file descriptor on POSIX, a HANDLE on Windows.
using DeviceHandle = std::intptr_t;

// The process's standard output. From the first call on, a write to it that
// cannot be delivered (a pipe whose reader has gone) fails like any other
// write instead of ending the process.
DeviceHandle standardOutputDevice() noexcept;

// True when the handle is a character device (a terminal, the null device,
// a full device), which the console flushes at each line feed. Pipes and
// files are not.
bool isCharacterDevice(DeviceHandle device) noexcept;

// Writes all `length` bytes as they are, with no translation of line ends;
// false when the system refuses any of them.
bool writeAllToDevice(DeviceHandle device, const char* bytes, std::size_t length) noexcept;

// ---- standard error as a terminal

// True when standard error is a terminal that takes the line-editing bytes
// the progress line is drawn with (CR, and ESC [ K to erase to the end of
// the line). A console that has to be told to take them is told, and the mode
// it had is kept for restoreStandardErrorMode.
bool standardErrorIsTerminal() noexcept;

// Gives the console back the mode standardErrorIsTerminal found, if it
// changed it; nothing otherwise. Later text is then shown as it is, not read
// as escape sequences.
void restoreStandardErrorMode() noexcept;

// The terminal's width in columns; 0 when it cannot be told.
std::size_t standardErrorColumns() noexcept;

// False while the process runs in the background of its controlling
// terminal, where a write would stop it or mix into the shell's line.
bool standardErrorInForeground() noexcept;

// Writes all of `text` (valid UTF-8) to standard error; false when that
// fails.
bool writeStandardError(std::string_view text) noexcept;

}  // namespace rak::console

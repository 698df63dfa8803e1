// The device under the console stream and the failure report: the process's
// standard output, or any other handle a test gives. One implementation per
// platform is compiled in (console_device_posix.cpp, console_device_win32.cpp).
//
// Every call here is safe inside a fault handler: plain system calls, no
// allocation, no locks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rak::run {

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

}  // namespace rak::run

// A pipe whose write end stands in for standard output, as the console and
// the failure report see it. One implementation per platform
// (pipe_capture_posix.cpp, pipe_capture_win32.cpp).
#pragma once

#include <string>

#include "console/handles.h"

namespace rak::run::testing {

using console::DeviceHandle;

struct Pipe {
  DeviceHandle readEnd = -1;
  DeviceHandle writeEnd = -1;
};

Pipe openPipe();
void closePipe(Pipe& pipe);

// Everything the pipe holds right now, without waiting for more.
std::string drain(const Pipe& pipe);

// A pipe whose reading end is already closed: every write to it fails.
DeviceHandle openPipeWithoutReader();
void closeDevice(DeviceHandle device);

}  // namespace rak::run::testing

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "pipe_capture.h"

namespace rak::run::testing {

Pipe openPipe() {
  int ends[2] = {-1, -1};
  EXPECT_EQ(::pipe(ends), 0);
  ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
  return {ends[0], ends[1]};
}

void closePipe(Pipe& pipe) {
  if (pipe.readEnd >= 0) ::close(static_cast<int>(pipe.readEnd));
  if (pipe.writeEnd >= 0) ::close(static_cast<int>(pipe.writeEnd));
  pipe = {};
}

std::string drain(const Pipe& pipe) {
  std::string bytes;
  char block[4096];
  for (ssize_t count; (count = ::read(static_cast<int>(pipe.readEnd), block, sizeof block)) > 0;) {
    bytes.append(block, static_cast<std::size_t>(count));
  }
  return bytes;
}

DeviceHandle openPipeWithoutReader() {
  int ends[2] = {-1, -1};
  EXPECT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  return ends[1];
}

void closeDevice(DeviceHandle device) { ::close(static_cast<int>(device)); }

}  // namespace rak::run::testing

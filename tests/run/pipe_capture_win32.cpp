#include <gtest/gtest.h>
#include <windows.h>

#include "pipe_capture.h"

namespace rak::run::testing {

namespace {

HANDLE asHandle(DeviceHandle device) { return reinterpret_cast<HANDLE>(device); }
DeviceHandle asDevice(HANDLE handle) { return reinterpret_cast<DeviceHandle>(handle); }

}  // namespace

Pipe openPipe() {
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  // Large enough that no test's writes wait for a reader.
  EXPECT_TRUE(::CreatePipe(&readEnd, &writeEnd, nullptr, 1 << 20));
  return {asDevice(readEnd), asDevice(writeEnd)};
}

void closePipe(Pipe& pipe) {
  if (pipe.readEnd != -1) ::CloseHandle(asHandle(pipe.readEnd));
  if (pipe.writeEnd != -1) ::CloseHandle(asHandle(pipe.writeEnd));
  pipe = {};
}

std::string drain(const Pipe& pipe) {
  std::string bytes;
  char block[4096];
  DWORD waiting = 0;
  // A pipe has no non-blocking read: take only what is there.
  while (::PeekNamedPipe(asHandle(pipe.readEnd), nullptr, 0, nullptr, &waiting, nullptr) &&
         waiting > 0) {
    DWORD count = 0;
    if (!::ReadFile(asHandle(pipe.readEnd), block, sizeof block, &count, nullptr) || count == 0) break;
    bytes.append(block, count);
  }
  return bytes;
}

DeviceHandle openPipeWithoutReader() {
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  EXPECT_TRUE(::CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  ::CloseHandle(readEnd);
  return asDevice(writeEnd);
}

void closeDevice(DeviceHandle device) { ::CloseHandle(asHandle(device)); }

}  // namespace rak::run::testing

#include <windows.h>

#include <algorithm>

#include "run/console_device.h"

namespace rak::run {

namespace {

HANDLE asHandle(DeviceHandle device) { return reinterpret_cast<HANDLE>(device); }

// WriteFile moves at most a DWORD's worth per call.
constexpr std::size_t kLargestWrite = 0x7fff'f000;

}  // namespace

// WriteFile on the handle itself: bytes go out exactly as given, so no CR is
// added in front of the CR LF the console already wrote. A pipe whose reader
// has gone makes WriteFile fail; there is no signal to ignore.
DeviceHandle standardOutputDevice() noexcept {
  return reinterpret_cast<DeviceHandle>(::GetStdHandle(STD_OUTPUT_HANDLE));
}

bool isCharacterDevice(DeviceHandle device) noexcept {
  return ::GetFileType(asHandle(device)) == FILE_TYPE_CHAR;
}

bool writeAllToDevice(DeviceHandle device, const char* bytes, std::size_t length) noexcept {
  while (length > 0) {
    const DWORD request = static_cast<DWORD>(std::min(length, kLargestWrite));
    DWORD written = 0;
    if (!::WriteFile(asHandle(device), bytes, request, &written, nullptr)) return false;
    if (written == 0) return false;
    bytes += written;
    length -= written;
  }
  return true;
}

}  // namespace rak::run

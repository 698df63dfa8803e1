// The console over Win32 devices: which count as character devices.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/failure.h"
#include "console/stream.h"
#include "support/temp_folder.h"

namespace rak::console {
namespace {

DeviceHandle asDevice(HANDLE handle) { return reinterpret_cast<DeviceHandle>(handle); }

TEST(ConsoleDeviceTest, CharacterDevicesFlushAtEachLineFeed) {
  struct Case {
    std::wstring name;
    bool characterDevice;
  };
  const std::filesystem::path folder = support::makeFreshFolder("rak-console-");
  const std::wstring regular = (folder / "file").wstring();
  const Case cases[] = {
      {L"NUL", true},
      {regular, false},
  };
  for (const Case& c : cases) {
    HANDLE handle = ::CreateFileW(c.name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    auto console = std::make_unique<ConsoleStream>();
    openConsole(*console, asDevice(handle));
    EXPECT_EQ(console->flushAtEachLineFeed, c.characterDevice);
    // The null device takes every byte.
    if (c.characterDevice) {
      EXPECT_NO_THROW(consoleWrite(*console, "Exception occured at mkdirRecurse\n"));
    }
    ::CloseHandle(handle);
  }
  std::filesystem::remove_all(folder);
}

TEST(ConsoleDeviceTest, AnInvalidHandleIsNoCharacterDevice) {
  EXPECT_FALSE(isCharacterDevice(asDevice(INVALID_HANDLE_VALUE)));
  auto console = std::make_unique<ConsoleStream>();
  openConsole(*console, asDevice(INVALID_HANDLE_VALUE));
  consoleWrite(*console, "message\n");
  EXPECT_THROW(consoleFlush(*console), Exception);
}

}  // namespace
}  // namespace rak::console

// The Windows side of the file-service tests' platform needs.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "fs_platform.h"

namespace rak::fs::testing {

namespace {

constexpr std::int64_t kTicksFrom1601To1970 = 116444736000000000;

std::filesystem::path widePath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// Folders as well as files: backup semantics opens either.
HANDLE openForTimes(const std::string& name, DWORD access) {
  return ::CreateFileW(widePath(name).c_str(), access,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

FILETIME toFileTime(std::int64_t nanos) {
  std::int64_t hundreds = nanos / 100;
  if (nanos % 100 < 0) --hundreds;
  const auto ticks = static_cast<std::uint64_t>(hundreds + kTicksFrom1601To1970);
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return time;
}

std::int64_t toNanos(const FILETIME& time) {
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return (static_cast<std::int64_t>(ticks) - kTicksFrom1601To1970) * 100;
}

// Wine's ntdll exports its version; Windows' does not.
bool runsUnderWine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace

// Drive letters are the system's own on Windows.
void redirectDrives(const std::string&) {}
void restoreDrives() {}

os::ErrorCode expectedCode(Failure failure) {
  switch (failure) {
    case Failure::NoSuchFile:
      return ERROR_FILE_NOT_FOUND;
    case Failure::NoSuchFolder:
    case Failure::NoSuchDrive:
    case Failure::ParentIsAFile:
      return ERROR_PATH_NOT_FOUND;
    case Failure::FileOnNoSuchDrive:
      // Wine looks the file up on the drive's missing folder and reports the
      // file; Windows reports the path.
      return runsUnderWine() ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case Failure::IsAFolder:
      return ERROR_ACCESS_DENIED;
    case Failure::AlreadyExists:
      return ERROR_ALREADY_EXISTS;
  }
  return 0;
}

// Wine on Linux, which has no settable birth time, reports the last-write
// time as the creation time.
bool creationTimeFollowsLastWrite() { return runsUnderWine(); }

// Wine walks each name in full on every call, so a climb through N nested
// names costs N squared; ten thousand levels still hold far more frames
// than a recursing climb gets from a Windows main thread's stack.
int deepNestingLevels() { return 10'000; }

void setNanoTimes(const std::string& name, NanoTimes times) {
  const HANDLE handle = openForTimes(name, FILE_WRITE_ATTRIBUTES);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE) << name;
  const FILETIME access = toFileTime(times.lastAccess);
  const FILETIME write = toFileTime(times.lastWrite);
  EXPECT_TRUE(::SetFileTime(handle, nullptr, &access, &write)) << name;
  ::CloseHandle(handle);
}

NanoTimes nanoTimes(const std::string& name) {
  const HANDLE handle = openForTimes(name, FILE_READ_ATTRIBUTES);
  EXPECT_NE(handle, INVALID_HANDLE_VALUE) << name;
  FILETIME access{}, write{};
  EXPECT_TRUE(::GetFileTime(handle, nullptr, &access, &write)) << name;
  ::CloseHandle(handle);
  return {toNanos(access), toNanos(write)};
}

}  // namespace rak::fs::testing

// The tests' platform facts on Windows, Wine included; file times with
// SetFileTime and GetFileTime, in 100 ns ticks.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <stdexcept>
#include <string>

#include "support/files.h"
#include "support/platform.h"

namespace rak::support {

namespace {

// FILETIME counts 100 ns ticks from 1601-01-01 UTC.
constexpr std::int64_t kTicksFrom1601To1970 = 116'444'736'000'000'000;

FILETIME toFileTime(std::int64_t nanos) {
  std::int64_t hundreds = nanos / 100;
  if (nanos % 100 < 0) --hundreds;  // towards minus infinity
  const auto ticks = static_cast<std::uint64_t>(hundreds + kTicksFrom1601To1970);
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

std::int64_t toNanos(const FILETIME& time) {
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return (static_cast<std::int64_t>(ticks) - kTicksFrom1601To1970) * 100;
}

std::runtime_error failure(const char* what, const std::filesystem::path& entry) {
  return std::runtime_error(std::string(what) + " " + nativeName(entry) + ": system error " +
                            std::to_string(::GetLastError()));
}

// Folders as well as files: backup semantics opens either.
class TimesHandle {
 public:
  TimesHandle(const std::filesystem::path& entry, DWORD access)
      : handle_(::CreateFileW(entry.c_str(), access,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)) {}
  ~TimesHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  TimesHandle(const TimesHandle&) = delete;
  TimesHandle& operator=(const TimesHandle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace

std::filesystem::path nativePath(std::string_view name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::string nativeName(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

std::string genericName(const std::filesystem::path& path) {
  const std::u8string name = path.generic_u8string();
  return std::string(name.begin(), name.end());
}

// Wine walks each name in full on every call, so a climb through N nested
// names costs N squared; ten thousand levels still hold far more frames
// than a recursing climb gets from a Windows main thread's stack.
std::size_t deepNestingLevels() { return 10'000; }

// Wine's ntdll exports its version; Windows' does not.
bool runsUnderWine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void setFileTimes(const std::filesystem::path& entry, NanoTimes times) {
  const TimesHandle handle(entry, FILE_WRITE_ATTRIBUTES);
  if (handle.get() == INVALID_HANDLE_VALUE) throw failure("cannot open to set the times of", entry);
  const FILETIME access = toFileTime(times.lastAccess);
  const FILETIME write = toFileTime(times.lastWrite);
  if (!::SetFileTime(handle.get(), nullptr, &access, &write)) {
    throw failure("cannot set the times of", entry);
  }
}

NanoTimes fileTimes(const std::filesystem::path& entry) {
  const TimesHandle handle(entry, FILE_READ_ATTRIBUTES);
  if (handle.get() == INVALID_HANDLE_VALUE) throw failure("cannot open to read the times of", entry);
  FILETIME access{};
  FILETIME write{};
  if (!::GetFileTime(handle.get(), nullptr, &access, &write)) {
    throw failure("cannot read the times of", entry);
  }
  return {toNanos(access), toNanos(write)};
}

}  // namespace rak::support

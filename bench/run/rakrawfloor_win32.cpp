// rakrawfloor.exe: the floor of a conversion made of the bare kernel32 calls,
// for timing rakconv.exe beside it (under Wine here). For every line of the
// target list it makes the calls that converting a record is prescribed,
// straight on the system, and nothing else: FindFirstFileW, three
// FileTimeToSystemTime and FindClose for the record's times; CreateFileW
// and GetFileType (the check that a plain file was opened); before each
// 1000-byte ReadFile and once at the end, the end test's SetFilePointer (the
// position) and GetFileSize (the size); CloseHandle; CreateFileW,
// GetFileType, one WriteFile and CloseHandle for the output; CreateFileW,
// GetFileType, SetFileTime and CloseHandle to give it the record's
// last-access and last-write times. One buffer serves the whole run, grown
// when a record needs more room, so no record's pages are faulted in again.
// No header work and no names beyond widening the list's ASCII names.
//
//   rakrawfloor.exe <record folder> <target list> <output folder>
//
// Prints the number of records and bytes copied; exits 1 on a failed call or
// a short read or write.

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr DWORD kBlockSize = 1000;

[[noreturn]] void fail(const char* what, const std::wstring& name) {
  std::fprintf(stderr, "rakrawfloor: %s %ls: error %lu\n", what, name.c_str(), ::GetLastError());
  std::exit(1);
}

// The names of the benchmark's caches are ASCII: each byte is one unit.
std::wstring widened(std::string_view name) { return std::wstring(name.begin(), name.end()); }

struct Buffer {
  std::unique_ptr<char[]> storage;
  std::size_t capacity = 0;

  void reserve(std::size_t needed, std::size_t keep) {
    if (needed <= capacity) return;
    auto grown = std::make_unique_for_overwrite<char[]>(needed);
    if (keep > 0) std::memcpy(grown.get(), storage.get(), keep);
    storage = std::move(grown);
    capacity = needed;
  }
};

HANDLE openChecked(const std::wstring& name, DWORD access, DWORD share, DWORD disposition,
                   DWORD attributes) {
  const HANDLE handle =
      ::CreateFileW(name.c_str(), access, share, nullptr, disposition, attributes, nullptr);
  if (handle == INVALID_HANDLE_VALUE) fail("cannot open", name);
  if (::GetFileType(handle) != FILE_TYPE_DISK) fail("not a file:", name);
  return handle;
}

std::string readList(const char* name) {
  const std::wstring wide = widened(name);
  const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) fail("cannot open", wide);
  std::string list(::GetFileSize(handle, nullptr), '\0');
  DWORD count = 0;
  if (!::ReadFile(handle, list.data(), static_cast<DWORD>(list.size()), &count, nullptr) ||
      count != list.size()) {
    fail("cannot read", wide);
  }
  ::CloseHandle(handle);
  return list;
}

// Cut to whole milliseconds, as the converter's times are.
FILETIME wholeMilliseconds(FILETIME time) {
  SYSTEMTIME fields;
  if (!::FileTimeToSystemTime(&time, &fields)) return time;
  ULARGE_INTEGER ticks;
  ticks.LowPart = time.dwLowDateTime;
  ticks.HighPart = time.dwHighDateTime;
  ticks.QuadPart -= ticks.QuadPart % 10000;
  time.dwLowDateTime = ticks.LowPart;
  time.dwHighDateTime = ticks.HighPart;
  return time;
}

struct RecordTimes {
  FILETIME lastAccess, lastWrite;
};

RecordTimes readTimes(const std::wstring& name) {
  WIN32_FIND_DATAW entry;
  const HANDLE search = ::FindFirstFileW(name.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) fail("cannot find", name);
  wholeMilliseconds(entry.ftCreationTime);
  const RecordTimes times = {wholeMilliseconds(entry.ftLastAccessTime),
                             wholeMilliseconds(entry.ftLastWriteTime)};
  ::FindClose(search);
  return times;
}

std::size_t readRecord(const std::wstring& name, Buffer& buffer) {
  const HANDLE handle = openChecked(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    OPEN_EXISTING, 0);
  std::size_t length = 0;
  for (;;) {
    LONG positionHigh = 0;
    const DWORD positionLow = ::SetFilePointer(handle, 0, &positionHigh, FILE_CURRENT);
    DWORD sizeHigh = 0;
    const DWORD sizeLow = ::GetFileSize(handle, &sizeHigh);
    const std::uint64_t position =
        (static_cast<std::uint64_t>(static_cast<DWORD>(positionHigh)) << 32) | positionLow;
    const std::uint64_t size = (static_cast<std::uint64_t>(sizeHigh) << 32) | sizeLow;
    if (position == size) break;
    buffer.reserve(static_cast<std::size_t>(size) + kBlockSize, length);
    if (buffer.capacity - length < kBlockSize) buffer.reserve(buffer.capacity * 2, length);
    DWORD count = 0;
    if (!::ReadFile(handle, buffer.storage.get() + length, kBlockSize, &count, nullptr)) {
      fail("cannot read", name);
    }
    if (count == 0) break;
    length += count;
  }
  ::CloseHandle(handle);
  return length;
}

void writeOutput(const std::wstring& name, const char* bytes, std::size_t length) {
  const HANDLE handle = openChecked(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    CREATE_ALWAYS, 0);
  // One WriteFile for a body up to 1 GiB; a bigger one in requests of 1 GiB,
  // since one request takes at most 4 GiB - 1.
  constexpr std::size_t kLargestRequest = std::size_t{1} << 30;
  for (std::size_t done = 0; done < length;) {
    const DWORD asked = static_cast<DWORD>(std::min(length - done, kLargestRequest));
    DWORD written = 0;
    if (!::WriteFile(handle, bytes + done, asked, &written, nullptr) || written == 0) {
      fail("short write on", name);
    }
    done += written;
  }
  ::CloseHandle(handle);
}

void setTimes(const std::wstring& name, const RecordTimes& times) {
  const HANDLE handle = openChecked(name, GENERIC_WRITE, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (!::SetFileTime(handle, nullptr, &times.lastAccess, &times.lastWrite)) {
    fail("cannot set the times of", name);
  }
  ::CloseHandle(handle);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: rakrawfloor <record folder> <target list> <output folder>\n");
    return 2;
  }
  const std::wstring recordFolder = widened(argv[1]) + L"\\";
  const std::wstring outputFolder = widened(argv[3]) + L"\\";
  const std::string list = readList(argv[2]);
  Buffer buffer;
  std::uint64_t records = 0;
  std::uint64_t bytes = 0;
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t end = list.find('\n', start);
    if (end == std::string::npos) end = list.size();
    std::string_view line(list.data() + start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const std::wstring name = widened(line);
    const std::wstring from = recordFolder + name;
    const std::wstring to = outputFolder + name;
    const RecordTimes times = readTimes(from);
    const std::size_t length = readRecord(from, buffer);
    writeOutput(to, buffer.storage.get(), length);
    setTimes(to, times);
    records += 1;
    bytes += length;
  }
  std::printf("records %llu bytes %llu\n", static_cast<unsigned long long>(records),
              static_cast<unsigned long long>(bytes));
  return 0;
}

// Files made and read beside the services under test, with the standard
// library or the system's own calls, never with the services themselves.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/platform.h"

namespace rak::support {

// Writes `bytes` as the whole of the file, made or truncated; throws
// std::runtime_error when the file cannot be written.
void writeFile(const std::filesystem::path& file, std::string_view bytes);

// All the bytes of a file. A file that is not there, or cannot be read,
// fails the test at the caller's line and reads as empty, so that a test
// expecting an empty file does not pass when the file is missing.
std::string readFile(const std::filesystem::path& file, const char* sourceFile = __builtin_FILE(),
                     int sourceLine = __builtin_LINE());

// Makes the folder and every missing folder above it.
void makeFolders(const std::filesystem::path& folder);

// A file's last-access and last-write times, as nanoseconds since
// 1970-01-01 UTC (negative before).
struct NanoTimes {
  std::int64_t lastAccess;
  std::int64_t lastWrite;
};

// Sets and reads the times in the platform's own precision (1 ns on POSIX,
// 100 ns on Windows), of the entry named itself: a symbolic link's own times
// on POSIX. Both throw std::runtime_error with the system's text on failure.
void setFileTimes(const std::filesystem::path& entry, NanoTimes times);
NanoTimes fileTimes(const std::filesystem::path& entry);

}  // namespace rak::support

// A file's three times, in milliseconds since 1970-01-01 UTC.
#pragma once

#include <cstdint>

namespace rak::fs {

struct FileTimes {
  std::int64_t creationTime;
  std::int64_t lastAccessTime;
  std::int64_t lastWriteTime;
};

// The value a time reads as when the system cannot express it.
inline constexpr std::int64_t kUnknownTime = INT64_MIN;

// A system file time (100 ns ticks since 1601-01-01 UTC) to milliseconds since
// 1970, truncated to the whole millisecond; and back.
std::int64_t fileTimeToMillis(std::uint64_t fileTime);
std::uint64_t millisToFileTime(std::int64_t millis);

}  // namespace rak::fs

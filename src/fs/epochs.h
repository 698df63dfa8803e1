// Milliseconds since 1970-01-01 UTC to and from the two systems' own counts
// of time: Windows file times and Unix times.
#pragma once

#include <cstdint>

#include "fs/file_times.h"

namespace rak::fs {

// A system file time (100 ns ticks since 1601-01-01 UTC) to milliseconds since
// 1970, truncated to the whole millisecond; and back.
std::int64_t fileTimeToMillis(std::uint64_t fileTime);
std::uint64_t millisToFileTime(std::int64_t millis);

// A Unix time: seconds and nanoseconds since 1970-01-01 UTC.
struct UnixTime {
  std::int64_t seconds;
  std::int64_t nanoseconds;  // always 0 to 999999999, also before 1970
};

// Rounded down to the whole millisecond, also before 1970 (-0.5 ms is -1 ms);
// kUnknownTime when the milliseconds do not fit in 64 bits.
std::int64_t unixTimeToMillis(UnixTime time);
UnixTime millisToUnixTime(std::int64_t millis);

}  // namespace rak::fs

// Unix times (seconds and nanoseconds since 1970) as whole milliseconds.
#pragma once

#include <cstdint>

namespace rak::fs {

struct UnixTime {
  std::int64_t seconds;
  std::int64_t nanoseconds;  // always 0 to 999999999, also before 1970
};

// Rounded down to the whole millisecond, also before 1970 (-0.5 ms is -1 ms);
// kUnknownTime when the milliseconds do not fit in 64 bits.
std::int64_t unixTimeToMillis(UnixTime time);
UnixTime millisToUnixTime(std::int64_t millis);

}  // namespace rak::fs

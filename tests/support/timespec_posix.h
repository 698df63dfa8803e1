// Nanoseconds since 1970-01-01 UTC as POSIX holds times, and back.
#pragma once

#include <time.h>

#include <cstdint>

namespace rak::support {

// Rounded towards minus infinity: tv_nsec is never negative, so a time
// before 1970 has seconds below it and nanoseconds above.
timespec toTimespec(std::int64_t nanos);
std::int64_t toNanos(const timespec& time);

}  // namespace rak::support

#include "fs/unix_time.h"

#include <cstdint>
#include <limits>

#include "fs/file_times.h"

namespace rak::fs {

namespace {

// Division rounding towards negative infinity.
constexpr std::int64_t floorDiv(std::int64_t value, std::int64_t divisor) {
  const std::int64_t quotient = value / divisor;
  return (value % divisor < 0) ? quotient - 1 : quotient;
}

}  // namespace

std::int64_t unixTimeToMillis(UnixTime time) {
  constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 1000 - 1;
  if (time.seconds > kLimit || time.seconds < -kLimit) return kUnknownTime;
  return time.seconds * 1000 + time.nanoseconds / 1000000;
}

UnixTime millisToUnixTime(std::int64_t millis) {
  const std::int64_t remainder = millis % 1000;
  const std::int64_t inSecond = remainder < 0 ? remainder + 1000 : remainder;
  return {floorDiv(millis, 1000), inSecond * 1000000};
}

}  // namespace rak::fs

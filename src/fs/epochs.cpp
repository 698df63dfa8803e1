#include "fs/epochs.h"

#include <cstdint>
#include <limits>

namespace rak::fs {

namespace {

constexpr std::int64_t kTicksPerMilli = 10000;  // file-time ticks are 100 ns
// Milliseconds from 1601-01-01 to 1970-01-01, both UTC.
constexpr std::int64_t kMillisFrom1601To1970 = 11644473600000;
// The last file time the system still splits into calendar fields.
constexpr std::uint64_t kLastFileTime = std::numeric_limits<std::int64_t>::max();

// Division rounding towards negative infinity.
constexpr std::int64_t floorDiv(std::int64_t value, std::int64_t divisor) {
  const std::int64_t quotient = value / divisor;
  return (value % divisor < 0) ? quotient - 1 : quotient;
}

}  // namespace

std::int64_t fileTimeToMillis(std::uint64_t fileTime) {
  if (fileTime > kLastFileTime) return kUnknownTime;
  return static_cast<std::int64_t>(fileTime / kTicksPerMilli) - kMillisFrom1601To1970;
}

// Times outside what a file time can hold are clamped to its first and last
// value, so that converting back gives the nearest time the system can keep.
std::uint64_t millisToFileTime(std::int64_t millis) {
  if (millis < -kMillisFrom1601To1970) return 0;
  // Unsigned arithmetic: millis + the offset is at least 0 and below 2^64.
  const std::uint64_t millisSince1601 =
      static_cast<std::uint64_t>(millis) + static_cast<std::uint64_t>(kMillisFrom1601To1970);
  if (millisSince1601 > kLastFileTime / kTicksPerMilli) return kLastFileTime;
  return millisSince1601 * kTicksPerMilli;
}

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

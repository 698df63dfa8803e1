#include "fs/file_times.h"

#include <cstdint>
#include <limits>

namespace rak::fs {

namespace {

constexpr std::int64_t kTicksPerMilli = 10000;  // file-time ticks are 100 ns
// Milliseconds from 1601-01-01 to 1970-01-01, both UTC.
constexpr std::int64_t kMillisFrom1601To1970 = 11644473600000;
// The last file time the system still splits into calendar fields.
constexpr std::uint64_t kLastFileTime = std::numeric_limits<std::int64_t>::max();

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

}  // namespace rak::fs

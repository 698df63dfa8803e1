// A file's three times, in milliseconds since 1970-01-01 UTC, and the
// services that read them and set them.
#pragma once

#include <cstdint>
#include <string_view>

#include "fs/checked_name.h"

namespace rak::fs {

struct FileTimes {
  std::int64_t creationTime;
  std::int64_t lastAccessTime;
  std::int64_t lastWriteTime;
};

// The value a time reads as when the system cannot express it.
inline constexpr std::int64_t kUnknownTime = INT64_MIN;

FileTimes readFileTimes(std::string_view name);
FileTimes readFileTimes(const CheckedName& name);
void applyFileTimes(std::string_view name, std::int64_t lastAccessTime,
                    std::int64_t lastWriteTime);
void applyFileTimes(const CheckedName& name, std::int64_t lastAccessTime,
                    std::int64_t lastWriteTime);

}  // namespace rak::fs

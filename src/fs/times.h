// Reading and setting a file's times, in milliseconds since 1970-01-01 UTC.
#pragma once

#include <cstdint>
#include <string_view>

#include "fs/file_times.h"

namespace rak::fs {

FileTimes readFileTimes(std::string_view name);
void applyFileTimes(std::string_view name, std::int64_t lastAccessTime,
                    std::int64_t lastWriteTime);

}  // namespace rak::fs

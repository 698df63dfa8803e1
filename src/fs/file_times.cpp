#include "fs/file_times.h"

#include <cstdint>
#include <optional>
#include <string>

#include "fs/failures.h"
#include "fs/names.h"
#include "fs/os.h"

namespace rak::fs {

FileTimes readFileTimes(std::string_view name) { return readFileTimes(checkedName(name)); }

FileTimes readFileTimes(const CheckedName& name) {
  FileTimes times{};
  if (!os::readTimes(name, times)) throw systemFailure("", name.name);
  return times;
}

void applyFileTimes(std::string_view name, std::int64_t lastAccessTime,
                    std::int64_t lastWriteTime) {
  applyFileTimes(checkedName(name), lastAccessTime, lastWriteTime);
}

void applyFileTimes(const CheckedName& name, std::int64_t lastAccessTime,
                    std::int64_t lastWriteTime) {
  const std::optional<os::TimesStep> failed = os::setTimes(name, lastAccessTime, lastWriteTime);
  if (!failed) return;
  switch (*failed) {
    case os::TimesStep::Open:
      throw systemFailure("Cannot open file to set times: ", name.name);
    case os::TimesStep::Set:
      throw systemFailure("Cannot set file times: ", name.name);
    case os::TimesStep::Close:
      throw systemFailure("Cannot close file: ", name.name);
  }
}

}  // namespace rak::fs

#include "quiet_read.h"

#include <algorithm>
#include <span>
#include <utility>

#include "common/failure.h"
#include "fs/file.h"
#include "fs/file_times.h"
#include "fs/whole_file.h"
#include "run/record.h"

namespace rak::plan {

namespace {

// The folder a lookup of `path` lists, when its last part holds wildcards.
std::optional<std::string> wildcardFolder(std::string_view path) {
  const std::size_t cut = path.find_last_of("\\/:");
  const std::string_view last = cut == std::string_view::npos ? path : path.substr(cut + 1);
  if (last.find_first_of("*?") == std::string_view::npos) return std::nullopt;
  if (cut == std::string_view::npos) return ".";
  if (cut == 0 || path[cut] == ':') return std::string(path.substr(0, cut + 1));
  return std::string(path.substr(0, cut));
}

}  // namespace

QuietText readQuietly(std::string_view name) {
  QuietText text;
  const std::optional<std::int64_t> before = lastAccessNow(name);
  bool read = false;
  try {
    fs::File file(name, fs::FileMode::ReadKeepingAccessTime);
    run::RecordBuffer buffer;
    const std::span<char> bytes = run::readRecordBytes(file, buffer);
    read = !file.readFailed() && !buffer.recordRefused;
    if (read) text.bytes.assign(bytes.data(), bytes.size());
  } catch (const Exception&) {
  }
  if (!read) text.bytes = fs::readWholeFile(name);
  const std::optional<std::int64_t> after = lastAccessNow(name);
  text.accessTimeMoved = before && after && *before != *after;
  return text;
}

std::optional<std::int64_t> lastAccessNow(std::string_view name) {
  try {
    return fs::readFileTimes(name).lastAccessTime;
  } catch (const Exception&) {
    return std::nullopt;
  }
}


std::optional<ListedFolder> watchListedFolder(std::string_view recordPath) {
  std::optional<std::string> folder = wildcardFolder(recordPath);
  if (!folder) return std::nullopt;
  const std::optional<std::int64_t> lastAccess = lastAccessNow(*folder);
  return ListedFolder{std::move(*folder), lastAccess};
}

void noteListedFolder(const std::optional<ListedFolder>& folder, std::vector<std::string>& moved) {
  if (!folder || !folder->lastAccess) return;
  const std::optional<std::int64_t> now = lastAccessNow(folder->name);
  if (now && *now == *folder->lastAccess) return;
  if (std::find(moved.begin(), moved.end(), folder->name) == moved.end()) {
    moved.push_back(folder->name);
  }
}

}  // namespace rak::plan

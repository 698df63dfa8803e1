// Reading and listing without moving last-access times, and telling when the
// system moved one all the same: a file's owner may read it unseen (and
// rakplan then puts back a time a system moved), anyone else may not.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rak::plan {

struct QuietText {
  std::string bytes;
  bool accessTimeMoved = false;  // the read moved the file's last-access time after all
};

// A small text file of the run's (setting.txt, target.txt) read as the run
// reads it, but without moving its last-access time. When that way fails,
// the run's own reading gives the failure rakconv would meet.
QuietText readQuietly(std::string_view name);

// The entry's last-access time now; none when it cannot be read.
std::optional<std::int64_t> lastAccessNow(std::string_view name);

// The folder the system lists to find the record `path`, whose last part
// holds wildcards; none for a name that is looked up as it stands.
std::optional<std::string> wildcardFolder(std::string_view path);

}  // namespace rak::plan

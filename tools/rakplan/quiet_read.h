// Reading and listing without moving last-access times, and telling when the
// system moved one all the same: a file's owner may read it unseen (and
// rakplan then puts back a time a system moved), anyone else may not.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The folder a record's lookup lists, with its last-access time before it.
struct ListedFolder {
  std::string name;
  std::optional<std::int64_t> lastAccess;
};

// Taken before a record is looked up: the folder the system lists to find
// it when its last part holds wildcards; none for a name looked up as it
// stands.
std::optional<ListedFolder> watchListedFolder(std::string_view recordPath);

// After the lookup: adds the folder to `moved` (once) when its time moved.
void noteListedFolder(const std::optional<ListedFolder>& folder, std::vector<std::string>& moved);

}  // namespace rak::plan

#include "fs/folders.h"

#include <string_view>
#include <vector>

#include "fs/failures.h"
#include "fs/names.h"
#include "fs/os.h"
#include "fs/path.h"

namespace rak::fs {

namespace {

// A root such as "X:\" of a drive: at least three bytes, the second-last a colon.
bool looksLikeDriveRoot(std::string_view path) {
  return path.size() >= 3 && path[path.size() - 2] == ':';
}

}  // namespace

bool pathExists(std::string_view name) {
  return os::exists(checkedName(name));
}

// The climb is a loop over views into `path`, so a name of any depth needs
// neither stack nor copies of its parents. Every parent is a prefix cut next
// to a separator or a colon (or "."), so it is valid when the whole name is.
void mkdirRecurse(std::string_view path) {
  checkName(path);
  std::vector<std::string_view> missing{path};  // innermost first
  for (;;) {
    const std::string_view folder = missing.back();
    const std::string_view parent = parentView(folder);
    if (os::exists(os::systemName(parent))) break;
    // The drive itself is missing: nothing can be created on it.
    if (looksLikeDriveRoot(parent)) throw systemFailure("", parent);
    // A name ending in a colon is its own parent; climbing would never end.
    if (parent == folder) throw systemFailure("", folder);
    missing.push_back(parent);
  }
  for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
    if (!os::createFolder(os::systemName(*folder))) throw systemFailure("", *folder);
  }
}

void removeFile(std::string_view name) {
  if (!os::removeFile(checkedName(name))) throw systemFailure("", name);
}

}  // namespace rak::fs

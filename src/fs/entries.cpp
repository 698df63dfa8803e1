#include "fs/entries.h"

#include "fs/failures.h"
#include "fs/names.h"

namespace rak::fs {

EntryKind entryKind(std::string_view name) {
  checkName(name);
  return os::entryKind(name);
}

std::vector<std::string> folderEntries(std::string_view folder) {
  checkName(folder);
  std::vector<std::string> names;
  if (!os::listFolder(folder, names)) throw systemFailure("", folder);
  return names;
}

void keepListedFolderAccessTimes() { os::keepListedFolderAccessTimes(); }

}  // namespace rak::fs

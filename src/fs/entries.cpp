#include "fs/entries.h"

#include "fs/failures.h"
#include "fs/names.h"

namespace rak::fs {

EntryKind entryKind(std::string_view name) { return os::entryKind(checkedName(name)); }

std::vector<std::string> folderEntries(std::string_view folder) {
  std::vector<std::string> names;
  if (!os::listFolder(checkedName(folder), names)) throw systemFailure("", folder);
  return names;
}

void keepListedFolderAccessTimes() { os::keepListedFolderAccessTimes(); }

}  // namespace rak::fs

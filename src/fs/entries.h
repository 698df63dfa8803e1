// Looking at a folder's entries without touching them: what a name is, the
// names a folder holds. For tools that check what a run left behind.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fs/os.h"

namespace rak::fs {

using os::EntryKind;

// What `name` is, a symbolic link at it not followed; Missing when it cannot
// be looked at. Raises only for a bad name.
EntryKind entryKind(std::string_view name);

// The names `folder` holds, without "." and ".."; raises FileException
// "FOLDER: system text" when it cannot be listed.
std::vector<std::string> folderEntries(std::string_view folder);

// From now on, every folder these services list to find names (folderEntries,
// and the times of a name with wildcards) keeps its last-access time where
// the system lets this process keep it: a tool that only looks calls it
// once at its start.
void keepListedFolderAccessTimes();

}  // namespace rak::fs

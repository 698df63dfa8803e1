// What the folders hold: whether a name exists, making folders with their
// parents, and removing a file.
#pragma once

#include <string_view>

#include "fs/os.h"

namespace rak::fs {

// True when a file or folder of that name exists; raises only for a bad name.
bool pathExists(std::string_view name);

// What is at a name, without following a link there, opening anything or
// moving a time; raises only for a bad name.
using os::PathKind;
PathKind pathKind(std::string_view name);

// The same look, with whether this process may write there (os::lookAtPath
// says how each system tells it); raises only for a bad name.
using os::PathLook;
PathLook lookAtPath(std::string_view name);

// Creates `path` and its missing parents, outermost first.
void mkdirRecurse(std::string_view path);

// Removes a file; raises FileException "NAME: system text" when it cannot.
void removeFile(std::string_view name);

}  // namespace rak::fs

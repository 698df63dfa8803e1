// Names, paths and whole-file services.
//
// Names are byte strings with Windows conventions: the backslash separates
// folders and a colon ends a drive designation. Every name is checked to be
// valid UTF-8 before the system sees it.
#pragma once

#include <string>
#include <string_view>

namespace rak::fs {

// Once per process, before any other service: picks how names reach the system.
void startFileServices();

// Raises UtfException when `name` is not well-formed UTF-8.
void validateUtf8(std::string_view name);

// `folder` and `name` joined with at most one backslash (drive and root rules).
std::string joinPath(std::string_view folder, std::string_view name);

// The parent of a path, as mkdirRecurse climbs: "D:\conv" -> "D:\", "out" -> ".".
std::string parentPath(std::string_view path);

// True when a file or folder of that name exists; raises only for a bad name.
bool pathExists(std::string_view name);

// Creates `path` and its missing parents, outermost first.
void mkdirRecurse(std::string_view path);

// Removes a file; raises FileException "NAME: system text" when it cannot.
void removeFile(std::string_view name);

// All bytes of a file.
std::string readWholeFile(std::string_view name);

}  // namespace rak::fs

// Joining names and climbing to their parents.
//
// Names are byte strings with Windows conventions: the backslash separates
// folders and a colon ends a drive designation. Both work on the bytes alone
// and ask nothing of the system.
#pragma once

#include <string>
#include <string_view>

namespace rak::fs {

// `folder` and `name` joined with at most one backslash (drive and root rules).
std::string joinPath(std::string_view folder, std::string_view name);
// The same join, made in `joined` (whose storage is reused when it is big
// enough: a caller joining one name after another keeps one string for them).
// Neither `folder` nor `name` may view `joined`.
void joinPathInto(std::string& joined, std::string_view folder, std::string_view name);

// The parent of a path, as mkdirRecurse climbs: "D:\conv" -> "D:\", "out" -> ".".
// A prefix of `path`, or ".".
std::string_view parentView(std::string_view path);

}  // namespace rak::fs

// How a name gets from the caller to the system, and the failures raised on
// the way.
#pragma once

#include <string>
#include <string_view>

#include "fs/failures.h"
#include "fs/os.h"

namespace rak::fs {

// Refuses a name before the system sees it: UtfException when it is not valid
// UTF-8, FileException "<name>: <system text>" when it holds a NUL byte (a
// C-string call would silently use a shorter name).
void checkName(std::string_view name);

// The POSIX form of a Windows-style name: "X:" (an ASCII letter and a colon as
// the first two bytes) becomes <drivesRoot>/x, followed by "/" when the rest
// does not begin with a separator; then every backslash becomes a slash.
// Nothing else changes.
std::string posixName(std::string_view name, std::string_view drivesRoot);

// The folder under which drive letters are found on POSIX.
std::string drivesRoot();

// A FileException "<prefix><name>: <system text>" for the error the last
// failed primitive recorded, or for `code`.
FileException systemFailure(std::string_view prefix, std::string_view name);
FileException systemFailure(std::string_view prefix, std::string_view name, os::ErrorCode code);

}  // namespace rak::fs

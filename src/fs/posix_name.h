// How a Windows-style name is found on POSIX, where there are no drives and
// the separator is the slash. Used by the POSIX primitives and their tests.
#pragma once

#include <string>
#include <string_view>

namespace rak::fs {

// The POSIX form of a Windows-style name: "X:" (an ASCII letter and a colon as
// the first two bytes) becomes <drivesRoot>/x, followed by "/" when the rest
// does not begin with a separator; then every backslash becomes a slash.
// Nothing else changes.
std::string posixName(std::string_view name, std::string_view drivesRoot);
// The same form, made in `result` (its storage reused when big enough).
// `name` must not view `result`.
void posixNameInto(std::string& result, std::string_view name, std::string_view drivesRoot);

// The folder under which drive letters are found (kBuiltInDrivesRoot unless
// a test set another).
const std::string& drivesRoot();

// For the tests only: makes drive letters resolve under `root` instead.
void setDrivesRootForTesting(std::string root);

}  // namespace rak::fs

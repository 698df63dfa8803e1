#include "fs/posix_name.h"
#include "run/progress.h"

namespace rak::run {

std::string platformPath(std::string_view name) { return fs::posixName(name, fs::drivesRoot()); }

// POSIX names are case-sensitive: two names that differ name two files.
std::string sameFileKey(std::string_view name) { return std::string(name); }

}  // namespace rak::run

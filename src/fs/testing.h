// Hooks for the tests only; the program never calls them.
#pragma once

#include <string>

namespace rak::fs {

// Makes drive letters resolve under `root` instead of the built-in folder.
void setDrivesRootForTesting(std::string root);

}  // namespace rak::fs

// Reading a file whole.
#pragma once

#include <string>
#include <string_view>

namespace rak::fs {

// All bytes of a file. On POSIX the reading leaves its last-access time as it
// was where the system allows it, as a File read with ReadExisting does.
std::string readWholeFile(std::string_view name);

}  // namespace rak::fs

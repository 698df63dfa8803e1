// Reading a file whole.
#pragma once

#include <string>
#include <string_view>

namespace rak::fs {

// All bytes of a file.
std::string readWholeFile(std::string_view name);

}  // namespace rak::fs

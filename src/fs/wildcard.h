// Names matched against the wildcards of a search, as Windows searches a
// folder: the same on every platform.
#pragma once

#include <string_view>

namespace rak::fs {

// Whether `name` matches `pattern`, where "*" stands for any bytes and "?"
// for one character (a valid UTF-8 sequence, or a single byte that begins
// none); every other byte stands for itself.
bool matchesWildcards(std::string_view name, std::string_view pattern);

}  // namespace rak::fs

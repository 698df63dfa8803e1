#include "run/run_patterns.h"

#include <string>
#include <utility>

namespace rak::run {

namespace {

template <std::size_t... header>
std::array<patterns::RegExp, kHeaderKeyCount> headerLinePatterns(std::index_sequence<header...>) {
  return {patterns::RegExp(std::string(kRecordKeys[header + 1]) + "([^\r\n]+)\r\n")...};
}

}  // namespace

RunPatterns compileRunPatterns() {
  return RunPatterns{.headerLines = headerLinePatterns(std::make_index_sequence<kHeaderKeyCount>())};
}

}  // namespace rak::run

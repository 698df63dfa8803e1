#include "fs/wildcard.h"

#include <cstddef>

namespace rak::fs {

namespace {

// The length of the character that begins `text`: a byte and the
// continuation bytes that follow it.
std::size_t characterLength(std::string_view text) {
  std::size_t length = 1;
  while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
    ++length;
  }
  return length;
}

}  // namespace

// After a mismatch only the last "*" needs to take one more character, so the
// test is linear in practice and never recursive.
bool matchesWildcards(std::string_view name, std::string_view pattern) {
  std::size_t at = 0, from = 0;
  std::size_t starAt = std::string_view::npos, starFrom = 0;
  while (at < name.size()) {
    if (from < pattern.size() && pattern[from] == '*') {
      starAt = from++;
      starFrom = at;
    } else if (from < pattern.size() && pattern[from] == '?') {
      ++from;
      at += characterLength(name.substr(at));
    } else if (from < pattern.size() && pattern[from] == name[at]) {
      ++from;
      ++at;
    } else if (starAt != std::string_view::npos) {
      from = starAt + 1;
      starFrom += characterLength(name.substr(starFrom));
      at = starFrom;
    } else {
      return false;
    }
  }
  while (from < pattern.size() && pattern[from] == '*') ++from;
  return from == pattern.size();
}

}  // namespace rak::fs

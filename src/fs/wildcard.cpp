#include "fs/wildcard.h"

#include <cstddef>

#include "common/utf8.h"

namespace rak::fs {

namespace {

// The length of the character that begins `text`; a byte that begins no
// valid sequence is a character of its own.
std::size_t characterLength(std::string_view text) { return utf8::decode(text).length; }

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

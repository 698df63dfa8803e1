// Small helpers the fuzz targets share: a plain split, written without the
// pattern engine, and the hex dump of a failing input.
#pragma once

#include <cstdio>
#include <string_view>
#include <vector>

namespace rak::fuzzing {

// The pieces between the bytes equal to `separator`; empty pieces count, and
// the empty text is one empty piece.
inline std::vector<std::string_view> piecesBetween(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t at = 0; at <= text.size(); ++at) {
    if (at == text.size() || text[at] == separator) {
      pieces.push_back(text.substr(start, at - start));
      start = at + 1;
    }
  }
  return pieces;
}

// "  <label> (<n> bytes): 41 42 ..." on standard error.
inline void printBytes(const char* label, std::string_view bytes) {
  std::fprintf(stderr, "  %s (%zu bytes):", label, bytes.size());
  for (unsigned char byte : bytes) std::fprintf(stderr, " %02x", byte);
  std::fprintf(stderr, "\n");
}

}  // namespace rak::fuzzing

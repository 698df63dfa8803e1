// The line protocol of rakpattern.
//
// One request per line. Fields are separated by one TAB; the first is the
// operation word, FROM is decimal, every other field is a byte string in
// hexadecimal (two digits per byte, either letter case; empty = empty string).
//
//   compile PATTERN ATTRS               -> ok NGROUPS
//   find    PATTERN ATTRS TEXT          -> ok OFFSET            (-1 if none)
//   match   PATTERN ATTRS TEXT FROM     -> ok S0 E0 S1 E1 ...   or ok nomatch
//   split   PATTERN ATTRS TEXT          -> ok N PIECE1 ... PIECEN
//   replace PATTERN ATTRS TEXT REPL     -> ok RESULT
//   each    PATTERN ATTRS TEXT          -> ok N MATCH1 ... MATCHN
//
// Answers are one line each, TAB-separated, byte strings in lowercase hex.
// A pattern or attribute string that does not compile, and a result whose
// byte strings would pass kMaxResultBytes (operations.h), answer
// "error MESSAGE"; a malformed request answers "bad DESCRIPTION".
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rakpattern/operations.h"

namespace rak::probe {

// Appends the lowercase hex form of `bytes` to `out`.
void appendHex(std::string& out, std::string_view bytes);

struct HexDecoding {
  bool ok = false;
  std::size_t length = 0;     // bytes written when ok
  std::size_t badOffset = 0;  // offset of the first bad digit when not ok
  bool oddLength = false;     // the failure is an odd count of digits
};

// Decodes `hex` into `out`, which has room for hex.size() / 2 bytes. `out`
// may be hex.data() itself: each byte is written behind the digits it came
// from, so a field can be decoded in place.
HexDecoding decodeHex(std::string_view hex, char* out);

// The decimal FROM field: digits only, at least one, no sign.
std::optional<std::size_t> parseDecimal(std::string_view digits);

// The fields of one line, cut at every TAB.
std::vector<std::span<char>> splitFields(std::span<char> line);

// Answers one request line (without its LF); the answer, without its LF, is
// appended to `answer`. Byte-string fields are decoded in place, so the line
// is changed. `maxResultBytes` is lowered only by tests.
void answerRequest(std::span<char> line, std::string& answer,
                   std::size_t maxResultBytes = kMaxResultBytes);

}  // namespace rak::probe

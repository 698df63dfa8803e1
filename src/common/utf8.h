// UTF-8 as the system reads it (RFC 3629): one sequence at a time, and the
// UTF-16 units a text makes. Names are checked with it before the system sees
// them, turned into the wide names of the Windows calls, matched by the
// wildcard "?", and shown on a terminal.
#pragma once

#include <cstddef>
#include <string_view>

namespace rak::utf8 {

// One sequence: its code point and its length in bytes. An invalid one is
// the single byte that cannot begin a valid sequence there (`length` 1,
// `codePoint` that byte's value), so that a scan can go on after it.
struct Sequence {
  char32_t codePoint = 0;
  std::size_t length = 1;
  bool valid = false;
};

// The sequence at the start of `bytes` (not empty). Invalid: a continuation
// byte where a lead byte is due, a lead byte of 0xF8 or above, a sequence cut
// short by the end of `bytes` or by a byte that does not continue it, the
// overlong forms, the surrogates U+D800 to U+DFFF and anything above U+10FFFF.
Sequence decode(std::string_view bytes) noexcept;

// The UTF-16 units of one code point: two (a surrogate pair) above U+FFFF.
constexpr std::size_t utf16Length(char32_t codePoint) noexcept {
  return codePoint > 0xFFFF ? 2 : 1;
}

// The UTF-16 units `text` makes, each invalid byte counted as one unit (the
// replacement character it would become).
std::size_t utf16Length(std::string_view text) noexcept;

// Writes the UTF-16 units of `codePoint` (at most U+10FFFF) at `out`;
// returns how many (utf16Length(codePoint)).
std::size_t encodeUtf16(char32_t codePoint, char16_t* out) noexcept;

}  // namespace rak::utf8

// Texts the pattern benchmarks search, made the same way on every run.
#pragma once

#include <cstddef>
#include <string>

namespace rak::bench {

constexpr std::size_t kKiB = std::size_t{1} << 10;
constexpr std::size_t kMiB = std::size_t{1} << 20;

// "URL=" and then `size` bytes that are neither CR, LF nor NUL: one header
// value that runs over the whole text, as a body without line ends gives it.
std::string valueRunText(std::size_t size);

// A record as the converter sees it: the four header lines, a blank line,
// then a body of text lines with words close to the keys ("STAT", "Status=",
// "URL", "="), and "STATUS=404" only in the last line.
std::string headerLikeText(std::size_t size);

// Bytes of every value, NUL, CR, LF and 0x80-0xFF included, with
// "STATUS=404" only at the very end.
std::string binaryText(std::size_t size);

// `size` bytes of "a".
std::string repeatedText(std::size_t size, char byte = 'a');

}  // namespace rak::bench

// The command-line mode of rakpattern, for people: one operation, its
// pattern and texts given as arguments, the result printed readably.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rakpattern/operations.h"

namespace rak::probe {

// Reads C-style escapes: \a \b \e \f \n \r \t \v \\ \' \" \?, \x with one or
// two hex digits, and one to three octal digits (\0 is NUL). Empty on a bad
// or unfinished escape; `problem` then says which.
std::optional<std::string> decodeEscapes(std::string_view written, std::string& problem);

// The bytes in double quotes, with the escapes above for every byte that is
// not printable ASCII, so that the output can be pasted back as an argument.
std::string quoteBytes(std::string_view bytes);

// The --help text.
std::string usageText();

// Runs the command-line mode on the arguments after the program name;
// returns the exit status (0 done, 1 the pattern does not compile or the
// result passes `maxResultBytes`, 2 a usage fault). The bound is lowered
// only by tests.
int runCommandLine(const std::vector<std::string_view>& args, std::FILE* out,
                   std::FILE* err, std::size_t maxResultBytes = kMaxResultBytes);

}  // namespace rak::probe

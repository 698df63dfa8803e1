// What the syntax tree tells about where a pattern's matches can start and
// what they must contain, found once when the pattern is compiled, and the
// searches that let a matcher skip what cannot match: to the next offset
// where a match may start, or past a text that lacks the bytes every match
// holds.
#pragma once

#include <cstddef>
#include <string_view>

#include "patterns/parse.h"
#include "patterns/prog.h"

namespace rak::patterns {

// Fill in anchoredStart, prefix and firstBytes from the tree.
void planStarts(const SyntaxTree& tree, Program& prog);
// Fill in `required` (after planStarts, which finds the prefix).
void planRequired(const SyntaxTree& tree, Program& prog);

// False when `required` does not occur at `from` or later, so that no
// search from there can match.
bool holdsRequired(const Program& prog, std::string_view text, std::size_t from);

// The first offset at `pos` or later where a match may start, or npos.
std::size_t nextCandidate(const Program& prog, std::string_view text, std::size_t pos);

}  // namespace rak::patterns

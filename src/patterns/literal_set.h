// Byte searches that serve callers beyond the pattern engine: several
// literals found in one pass over a text, and the first byte out of a few.
//
// Both run over the text with the widest vector loop the CPU offers and
// compare whole literals only where a literal's first and last byte stand
// where they must, so a text is read once however many literals are asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rak::patterns {

// Literals searched for together; literal k is reported as bit k.
inline constexpr std::size_t kMaxLiterals = 32;

struct LiteralSet {
  std::vector<std::string> literals;
  std::size_t longest = 0;
};

// Raises std::invalid_argument for an empty literal or more than kMaxLiterals.
LiteralSet makeLiteralSet(std::span<const std::string_view> literals);
inline LiteralSet makeLiteralSet(std::initializer_list<std::string_view> literals) {
  return makeLiteralSet(std::span<const std::string_view>(literals.begin(), literals.size()));
}

// Where the next literal starts, and which literals start there (several
// when one literal begins another). `offset` is npos when none is left.
struct LiteralHit {
  std::size_t offset = std::string_view::npos;
  std::uint32_t literals = 0;
};

// The first offset at `from` or later where any literal of `set` starts.
// Every occurrence is reported, overlapping ones included: to walk them all,
// search again from the hit's offset plus one.
LiteralHit findAnyLiteral(const LiteralSet& set, std::string_view text, std::size_t from);

// The first offset at `from` or later whose byte is one of `bytes` (one to
// three bytes), or text.size() when there is none.
std::size_t findAnyByte(std::string_view text, std::size_t from, std::string_view bytes);

}  // namespace rak::patterns

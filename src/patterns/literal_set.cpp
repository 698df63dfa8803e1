// The searches for several literals at once and for the first byte out of a
// few, over the loops of vector_scan.h, with the plain byte loop and the
// candidate check of a literal set, which every implementation shares.
#include "patterns/literal_set.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "patterns/vector_scan.h"

namespace rak::patterns {
namespace {

// The literals of `set` that start at `at`, as bits.
std::uint32_t literalsAt(const std::uint8_t* text, std::size_t size, std::size_t at,
                         const LiteralSet& set) {
  std::uint32_t found = 0;
  for (std::size_t k = 0; k < set.literals.size(); ++k) {
    const std::string& literal = set.literals[k];
    if (static_cast<char>(text[at]) != literal.front() || size - at < literal.size()) continue;
    if (std::memcmp(text + at, literal.data(), literal.size()) == 0)
      found |= std::uint32_t{1} << k;
  }
  return found;
}

}  // namespace

LiteralSet makeLiteralSet(std::span<const std::string_view> literals) {
  if (literals.size() > kMaxLiterals) throw std::invalid_argument("too many literals");
  LiteralSet set;
  for (std::string_view literal : literals) {
    if (literal.empty()) throw std::invalid_argument("empty literal");
    set.literals.emplace_back(literal);
    set.longest = std::max(set.longest, literal.size());
  }
  return set;
}

LiteralHit findAnyLiteral(const LiteralSet& set, std::string_view text, std::size_t from) {
  if (set.literals.empty() || from >= text.size()) return {};
  return scanKernels().findAnyLiteral(bytesOf(text), text.size(), from, set);
}

std::size_t findAnyByte(std::string_view text, std::size_t from, std::string_view bytes) {
  if (from >= text.size() || bytes.empty()) return text.size();
  std::uint8_t few[3];
  for (std::size_t k = 0; k < 3; ++k)
    few[k] = static_cast<std::uint8_t>(bytes[std::min(k, bytes.size() - 1)]);
  return scanKernels().findByteOf(bytesOf(text), from, text.size(), few, false);
}

// ---- the plain byte loop and the candidate check

LiteralHit findAnyLiteralByBytes(const std::uint8_t* text, std::size_t size, std::size_t from,
                                 const LiteralSet& set) {
  for (std::size_t at = from; at < size; ++at)
    if (std::uint32_t found = literalsAt(text, size, at, set)) return {at, found};
  return {};
}

LiteralHit firstLiteralAmong(const std::uint8_t* text, std::size_t size, std::size_t block,
                             std::uint32_t candidates, const LiteralSet& set) {
  for (; candidates != 0; candidates &= candidates - 1) {
    std::size_t at = block + static_cast<std::size_t>(std::countr_zero(candidates));
    if (std::uint32_t found = literalsAt(text, size, at, set)) return {at, found};
  }
  return {};
}

}  // namespace rak::patterns

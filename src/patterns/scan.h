// The byte scans under the matchers: where a literal prefix stands (exactly
// or in either letter case), and how far a run of class members goes.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "patterns/byteset.h"

namespace rak::patterns {

// A loop over the members of a byte set, prepared once. A set that leaves out
// at most three bytes (as "[^\r\n]" does: CR, LF and NUL) is scanned for
// those bytes, and a set of at most three members (as "[\n\r]") for the
// first byte that is none of them, both a vector at a time; other sets
// through a table.
struct RunScanner {
  enum class Mode : std::uint8_t { Everything, UntilStop, WhileMember, Table };
  Mode mode = Mode::Table;
  // The vector loop for UntilStop and WhileMember, taken from scanKernels()
  // once, when the scanner is made.
  std::size_t (*findByteOf)(const std::uint8_t* text, std::size_t from, std::size_t end,
                            const std::uint8_t few[3], bool outside) = nullptr;
  // UntilStop: the bytes outside the set; WhileMember: its members. Padded
  // with copies of the first, so that all three can always be compared.
  std::uint8_t few[3] = {0, 0, 0};
  std::array<bool, 256> member{};  // the set, for the table loop and the first plain steps
};
RunScanner makeRunScanner(const ByteSet& set);

// How many bytes from `pos` on, at most `limit`, are members of the set.
// Inline, as runs are often a byte or two long ("[\n\r]+" between lines).
inline std::size_t scanRun(const RunScanner& scanner, std::string_view text, std::size_t pos,
                           std::size_t limit) {
  using Mode = RunScanner::Mode;
  const std::size_t end = pos + std::min(limit, text.size() - pos);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  if (scanner.mode == Mode::Everything) return end - pos;
  // Bytes outside a few (a "[^\r\n]+" value) are mostly tens of bytes or
  // more away: straight to the vector loop.
  if (scanner.mode == Mode::UntilStop)
    return scanner.findByteOf(bytes, pos, end, scanner.few, false) - pos;
  // A run of a few members is mostly over in a byte or two: plain steps
  // first spare the vector loop's set-up there.
  constexpr std::size_t kPlainSteps = 8;
  const std::size_t plainEnd = scanner.mode == Mode::WhileMember ? std::min(end, pos + kPlainSteps) : end;
  std::size_t at = pos;
  while (at < plainEnd && scanner.member[bytes[at]]) ++at;
  if (at < plainEnd || at == end) return at - pos;
  return scanner.findByteOf(bytes, at, end, scanner.few, true) - pos;
}

// Needles up to this length are found with a vector filter on their first
// and last byte; longer exact ones with a search linear in the text.
inline constexpr std::size_t kFilteredNeedleLimit = 64;

// The first offset at `from` or later where `needle` (not empty) stands, or npos.
std::size_t findLiteral(std::string_view text, std::size_t from, std::string_view needle);

// The same in time linear in the text, for any needle (not empty), on every
// platform: what findLiteral uses for long needles where the C library
// offers no linear search of its own.
std::size_t findLongLiteral(std::string_view text, std::size_t from, std::string_view needle);

// The same for a needle whose ASCII letters, given in lower case, may stand
// in either case; its other bytes must stand exactly. Needles longer than
// kFilteredNeedleLimit cost up to their length per candidate.
std::size_t findFoldedLiteral(std::string_view text, std::size_t from, std::string_view needle);

}  // namespace rak::patterns

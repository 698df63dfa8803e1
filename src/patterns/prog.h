// The compiled form of a pattern: a small program of instructions over
// bytes and what is known about where its matches can start. A program does
// not change once compiled: what a search writes lives in a space of its own
// (patterns/search_space.h), so one program serves every pattern object made
// from the same pattern and attributes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "patterns/byteset.h"
#include "patterns/parse.h"
#include "patterns/scan.h"

namespace rak::patterns {

enum class Op : std::uint8_t {
  Byte,     // the byte `arg`
  Set,      // one byte of sets[x]
  Split,    // go on at x, and failing that at y
  Jmp,      // go on at x
  Open,     // group x opens here (its start is pending until it closes)
  Close,    // group x closes here
  Assert,   // zero-width test `arg` (an AssertKind, patterns/parse.h)
  BackRef,  // the bytes group x matched
  Match,
};

struct Inst {
  Op op = Op::Match;
  std::uint8_t arg = 0;
  std::uint32_t x = 0;
  std::uint32_t y = 0;
};

// Every group g has three slots in a capture array: the pending start of the
// iteration in progress, and the start and end of the last complete one.
inline std::size_t pendingSlot(std::size_t g) { return 3 * g; }
inline std::size_t startSlot(std::size_t g) { return 3 * g + 1; }
inline std::size_t endSlot(std::size_t g) { return 3 * g + 2; }

// A pattern that is a plain sequence matched in one pass without choices.
struct OnePassStep {
  enum class Kind : std::uint8_t { Bytes, Open, Close, Assert } kind = Kind::Bytes;
  AssertKind test = AssertKind::TextStart;
  std::uint32_t group = 0;
  std::uint32_t min = 1;  // Bytes: at least `min` bytes of `set`,
  std::uint32_t max = 1;  // then as many more as `set` allows, up to `max`
  ByteSet set;
  // A run's prepared loop, an index into OnePassPlan::scanners; a single
  // byte tests `set` itself.
  std::uint32_t scanner = 0;
};

struct OnePassPlan {
  bool usable = false;
  std::vector<OnePassStep> steps;
  std::vector<RunScanner> scanners;
  // Bytes consumed before the one step of variable length, which has no
  // upper bound (hasUnboundedRun), so that a failed attempt may skip ahead.
  bool hasUnboundedRun = false;
  std::size_t fixedBeforeRun = 0;
};

struct Program {
  // The pattern and the attributes that change the program ("g" does not).
  std::string pattern;
  bool ignoreCase = false;
  bool multiline = false;
  std::vector<Inst> insts;
  std::vector<ByteSet> sets;
  int groupCount = 0;
  bool hasBackRefs = false;
  // Every match starts at offset 0 (each alternative begins with "^", no "m").
  bool anchoredStart = false;
  // Every match begins with these bytes; with prefixIgnoresCase, letters
  // stand in lower case for either case.
  std::string prefix;
  bool prefixIgnoresCase = false;
  // Every match begins with a byte of firstBytes (the pattern cannot match
  // the empty text).
  bool hasFirstBytes = false;
  ByteSet firstBytes;
  bool singleFirstByte = false;
  RunScanner notFirstBytes;  // skips to the next possible first byte
  // Bytes that every match contains, in this order (empty when nothing is
  // known or the prefix covers them); left empty for a one-pass pattern.
  std::string required;
  OnePassPlan onePass;

  std::size_t slotCount() const { return 3 * (static_cast<std::size_t>(groupCount) + 1); }
};

// Emits exactly tree.programSize instructions (the parser's count, which
// alone refuses a pattern too large); raises Error if the count was wrong.
void compileProgram(const SyntaxTree& tree, const Attributes& attributes, Program& prog);

// Fill in onePass when the pattern is a sequence without choices.
void planOnePass(const SyntaxTree& tree, Program& prog);

struct PikeSpace;
struct BacktrackSpace;

// The matchers. Each finds the leftmost match at `from` or later, the one the
// backtracking order prefers among those that start there, and leaves its
// capture array (slotCount() slots, -1 where unset) in `caps`, working in
// the space it is given. `accelerate` lets a matcher skip to the offsets
// where a match can start.
bool pikeSearch(const Program& prog, std::string_view text, std::size_t from, bool accelerate,
                PikeSpace& space, std::vector<std::ptrdiff_t>& caps);
bool boundedSearch(const Program& prog, std::string_view text, std::size_t from, bool accelerate,
                   BacktrackSpace& space, std::vector<std::ptrdiff_t>& caps);
bool backtrackSearch(const Program& prog, std::string_view text, std::size_t from, bool accelerate,
                     BacktrackSpace& space, std::vector<std::ptrdiff_t>& caps);
// The one-pass matcher needs no space: `caps` holds slotCount() slots.
bool onePassSearch(const Program& prog, std::string_view text, std::size_t from,
                   std::span<std::ptrdiff_t> caps);
// The one-pass matcher for callers that need only where the whole match
// starts and ends (no group spans, no capture array): the same match as
// onePassSearch finds.
bool onePassWholeMatch(const Program& prog, std::string_view text, std::size_t from,
                       std::size_t& start, std::size_t& end);

// Searches over up to this many (instruction, offset) pairs go to the
// bounded backtracker (a visited set of at most 4 MiB, grown only as far as
// the search gets); longer ones to the Pike VM.
inline constexpr std::size_t kBoundedBudgetBits = std::size_t{32} * 1024 * 1024;

// The zero-width tests at offset `pos`. Outside the text counts as a
// non-word byte.
inline bool assertHolds(AssertKind kind, std::string_view text, std::size_t pos) {
  auto byteAt = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  switch (kind) {
    case AssertKind::TextStart: return pos == 0;
    case AssertKind::TextEnd: return pos == text.size();
    case AssertKind::LineStart: return pos == 0 || byteAt(pos - 1) == '\n';
    case AssertKind::LineEnd: return pos == text.size() || byteAt(pos) == '\n';
    case AssertKind::WordBoundary:
    case AssertKind::NotWordBoundary: {
      bool before = pos > 0 && isWordByte(byteAt(pos - 1));
      bool after = pos < text.size() && isWordByte(byteAt(pos));
      return (before != after) == (kind == AssertKind::WordBoundary);
    }
  }
  return false;
}

}  // namespace rak::patterns

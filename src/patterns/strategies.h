// The engine's matching strategies, one by one, for tests, differential
// fuzzing and benchmarks (their choice is in exec.cpp). The product only ever
// uses Strategy::Automatic (RegExp::search).
#pragma once

#include <cstddef>
#include <string_view>

#include "patterns/regexp.h"

namespace rak::patterns {

enum class Strategy : int {
  // What RegExp::search does: literal and class-run accelerators, a
  // deterministic single-pass matcher where the pattern allows one, a quick
  // no-match when bytes every match contains are missing, else the bounded
  // backtracker for short texts and the Pike VM for long ones.
  Automatic,
  // The Pike VM alone (no accelerators): linear time, fixed stack.
  PikeVm,
  // The deterministic single-pass matcher alone, for a pattern that is a
  // sequence without choices; any other pattern runs the Pike VM.
  OnePass,
  // The backtracker that remembers every (instruction, offset) pair it has
  // visited; linear time, but its visited set may take program size times
  // text length bits, so Automatic uses it only while that stays within
  // kBoundedBudgetBits.
  BoundedBacktrack,
  // The plain backtracker on a heap stack, without a visited set: the engine
  // for patterns with back-references. It works for any pattern, but may take
  // exponential time on shapes such as "(a*)*b": keep its texts short.
  Backtrack,
};

// Same contract as RegExp::search: the leftmost match at `from` or later, its
// spans in re.matches(). PikeVm, OnePass and BoundedBacktrack cannot follow
// back-references; for a pattern that has them every strategy runs Backtrack.
bool searchWith(RegExp& re, Strategy strategy, std::string_view text, std::size_t from);

// A pattern object whose program is compiled afresh, neither taken from the
// cache of compiled programs nor kept in it: the reference that shared
// programs are checked against.
RegExp freshRegExp(std::string_view pattern, std::string_view attributes = {});

}  // namespace rak::patterns

// How a search runs: the choice of matcher for a pattern and a text (the
// automatic one RegExp::search makes, or the one strategy a test asks for),
// the working memory it takes, and the match copied into the pattern
// object's spans; and the tests' pattern objects compiled afresh.
#include <array>
#include <span>
#include <vector>

#include "patterns/prefilter.h"
#include "patterns/prog.h"
#include "patterns/regexp_access.h"
#include "patterns/search_space.h"
#include "patterns/strategies.h"

namespace rak::patterns {
namespace {

bool searchAutomatic(const Program& prog, std::string_view text, std::size_t from,
                     SearchSpace& space) {
  std::vector<std::ptrdiff_t>& caps = space.caps;
  if (prog.onePass.usable) {
    caps.resize(prog.slotCount());
    return onePassSearch(prog, text, from, caps);
  }
  // Bytes every match contains, missing from the rest of the text: no
  // matcher needs to run ("(a*)*b" over a text without "b").
  if (!holdsRequired(prog, text, from)) return false;
  if (prog.hasBackRefs) return backtrackSearch(prog, text, from, true, space.backtrack, caps);
  std::size_t width = text.size() - from + 1;
  if (width <= kBoundedBudgetBits / prog.insts.size())
    return boundedSearch(prog, text, from, true, space.backtrack, caps);
  return pikeSearch(prog, text, from, true, space.pike, caps);
}

// A search from `from`, which is within the text.
bool searchBy(const Program& prog, Strategy strategy, std::string_view text, std::size_t from,
              SearchSpace& space) {
  std::vector<std::ptrdiff_t>& caps = space.caps;
  if (prog.hasBackRefs && strategy != Strategy::Automatic)
    return backtrackSearch(prog, text, from, false, space.backtrack, caps);
  switch (strategy) {
    case Strategy::Automatic: return searchAutomatic(prog, text, from, space);
    case Strategy::PikeVm: return pikeSearch(prog, text, from, false, space.pike, caps);
    case Strategy::OnePass:
      if (!prog.onePass.usable) return pikeSearch(prog, text, from, false, space.pike, caps);
      caps.resize(prog.slotCount());
      return onePassSearch(prog, text, from, caps);
    case Strategy::BoundedBacktrack:
      return boundedSearch(prog, text, from, false, space.backtrack, caps);
    case Strategy::Backtrack:
      return backtrackSearch(prog, text, from, false, space.backtrack, caps);
  }
  return false;
}

// One-pass programs with up to this many capture slots (a pattern with up to
// three groups) keep their capture array on the stack: the run's searches
// then take no space from the pool at all.
constexpr std::size_t kStackSlots = 12;

void setSpans(std::span<const std::ptrdiff_t> caps, bool found,
              std::span<regmatch_t> matches) {
  for (std::size_t g = 0; g < matches.size(); ++g) {
    std::ptrdiff_t start = found ? caps[startSlot(g)] : -1;
    matches[g] = start < 0 ? regmatch_t{-1, -1} : regmatch_t{start, caps[endSlot(g)]};
  }
}

}  // namespace

bool searchWith(RegExp& re, Strategy strategy, std::string_view text, std::size_t from) {
  const Program& prog = RegExpAccess::program(re);
  const std::span<regmatch_t> matches = RegExpAccess::startSearch(re, text);
  if (from > text.size()) {
    setSpans({}, false, matches);
    return false;
  }
  if (strategy == Strategy::Automatic && prog.onePass.usable && prog.slotCount() <= kStackSlots) {
    std::array<std::ptrdiff_t, kStackSlots> caps;
    const std::span<std::ptrdiff_t> slots{caps.data(), prog.slotCount()};
    const bool found = onePassSearch(prog, text, from, slots);
    setSpans(slots, found, matches);
    return found;
  }
  const SpaceLease space = takeSearchSpace();
  const bool found = searchBy(prog, strategy, text, from, *space);
  setSpans(space->caps, found, matches);
  return found;
}

bool RegExp::search(std::string_view text, std::size_t from) {
  return searchWith(*this, Strategy::Automatic, text, from);
}

RegExp freshRegExp(std::string_view pattern, std::string_view attributes) {
  return RegExpAccess::compiledAfresh(pattern, attributes);
}

}  // namespace rak::patterns

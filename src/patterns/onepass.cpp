// A one-pass matcher for a narrow class of patterns: narrower than what RE2
// and Go call one-pass (where the next byte always decides between the
// choices open), since here no choice may be open at all. The pattern is a
// plain sequence of bytes, classes, zero-width tests and groups, with no
// alternative and no back-reference; each repetition applies to a single
// byte or class (a lazy one only with a fixed count); at most one of them
// varies in length, and the first byte that must follow that run can never
// be a member of its class (with nothing consumed after it, only "$" may be
// tested there). Then the run simply takes every byte its class allows
// (backing off could never help), and a match attempt is one pass over the
// text with a tight scan for the run. All of the converter's own patterns
// have this shape; "a|b", "(ab)+", "a*a", "[ab]*b" and "x*y*" do not, and go
// to the other matchers.
#include <algorithm>
#include <span>

#include "patterns/prefilter.h"
#include "patterns/prog.h"

namespace rak::patterns {
namespace {

void addAssert(OnePassPlan& plan, AssertKind kind) {
  OnePassStep step;
  step.kind = OnePassStep::Kind::Assert;
  step.test = kind;
  plan.steps.push_back(step);
}

void addBytes(OnePassPlan& plan, const ByteSet& set, std::uint32_t min, std::uint32_t max) {
  OnePassStep& step = plan.steps.emplace_back();
  step.kind = OnePassStep::Kind::Bytes;
  step.set = set;
  step.min = min;
  step.max = max;
  if (min != 1 || max != 1) {
    step.scanner = static_cast<std::uint32_t>(plan.scanners.size());
    plan.scanners.push_back(makeRunScanner(set));
  }
}

void addGroupStep(OnePassPlan& plan, OnePassStep::Kind kind, int group) {
  OnePassStep step;
  step.kind = kind;
  step.group = static_cast<std::uint32_t>(group);
  plan.steps.push_back(step);
}

// On the stack of nodes still to flatten, where group g closes.
int closeMark(int group) { return -1 - group; }
int closedGroup(int mark) { return -1 - mark; }

// The tree as a sequence of steps, walked in order on a stack of its own;
// false when it holds a choice.
bool flatten(const SyntaxTree& tree, OnePassPlan& plan) {
  std::vector<int> pending{tree.root};  // the next node on top; negative: a group's end
  while (!pending.empty()) {
    const int index = pending.back();
    pending.pop_back();
    if (index < 0) {
      addGroupStep(plan, OnePassStep::Kind::Close, closedGroup(index));
      continue;
    }
    const Node& node = nodeAt(tree, index);
    switch (node.kind) {
      case NodeKind::Empty: break;
      case NodeKind::Bytes: addBytes(plan, node.set, 1, 1); break;
      case NodeKind::Assert: addAssert(plan, node.assertion); break;
      case NodeKind::Group:
        addGroupStep(plan, OnePassStep::Kind::Open, node.group);
        pending.push_back(closeMark(node.group));
        pending.push_back(node.children.front());
        break;
      case NodeKind::Concat:
        pending.insert(pending.end(), node.children.rbegin(), node.children.rend());
        break;
      case NodeKind::Repeat: {
        const Node& body = nodeAt(tree, node.children.front());
        if (body.kind != NodeKind::Bytes) return false;
        if (!node.greedy && node.min != node.max) return false;
        if (node.max > 0) addBytes(plan, body.set, node.min, node.max);
        break;
      }
      case NodeKind::Alternate:
      case NodeKind::BackRef: return false;
    }
  }
  return true;
}

bool isRun(const OnePassStep& step) {
  return step.kind == OnePassStep::Kind::Bytes && step.min < step.max;
}

// Whether the steps leave no choice open, and where the variable run lies.
bool checkDeterministic(OnePassPlan& plan) {
  const auto& steps = plan.steps;
  std::size_t run = steps.size();
  for (std::size_t k = 0; k < steps.size(); ++k) {
    if (!isRun(steps[k])) continue;
    if (run != steps.size()) return false;  // a second run: its share would be a choice
    run = k;
  }
  if (run == steps.size()) return true;
  std::size_t follower = run + 1;
  while (follower < steps.size() && steps[follower].kind != OnePassStep::Kind::Bytes) ++follower;
  if (follower < steps.size()) {
    // The run stops at the first byte outside its class; a shorter run would
    // leave a member of the class where the follower needs a byte of its own.
    if (steps[follower].min == 0 || steps[follower].set.intersects(steps[run].set)) return false;
  } else {
    // Nothing consumes after the run: only the text's end may be tested there,
    // since other tests could hold at a shorter run only.
    for (std::size_t k = run + 1; k < steps.size(); ++k) {
      bool allowed = steps[k].kind == OnePassStep::Kind::Open ||
                     steps[k].kind == OnePassStep::Kind::Close ||
                     (steps[k].kind == OnePassStep::Kind::Assert &&
                      steps[k].test == AssertKind::TextEnd);
      if (!allowed) return false;
    }
  }
  plan.hasUnboundedRun = steps[run].max == kUnbounded;
  plan.fixedBeforeRun = 0;
  for (std::size_t k = 0; k < run; ++k)
    if (steps[k].kind == OnePassStep::Kind::Bytes) plan.fixedBeforeRun += steps[k].min;
  return true;
}

// One attempt at `start`; on success `end` is where the match ends. With
// kRecordGroups false the group steps are passed over, for callers that need
// the whole match alone. On failure `resume` is the first start offset worth
// trying next.
template <bool kRecordGroups>
bool attempt(const OnePassPlan& plan, std::string_view text, std::size_t start,
             std::ptrdiff_t* caps, std::size_t& end, std::size_t& resume) {
  std::size_t pos = start;
  // The whole match's own group opens first and closes last: without group
  // spans to record, those two steps are left out.
  std::span<const OnePassStep> steps = plan.steps;
  if constexpr (!kRecordGroups) steps = steps.subspan(1, steps.size() - 2);
  for (const OnePassStep& step : steps) {
    switch (step.kind) {
      case OnePassStep::Kind::Open:
        if constexpr (kRecordGroups)
          caps[pendingSlot(step.group)] = static_cast<std::ptrdiff_t>(pos);
        break;
      case OnePassStep::Kind::Close:
        if constexpr (kRecordGroups) {
          caps[startSlot(step.group)] = caps[pendingSlot(step.group)];
          caps[endSlot(step.group)] = static_cast<std::ptrdiff_t>(pos);
        }
        break;
      case OnePassStep::Kind::Assert:
        if (!assertHolds(step.test, text, pos)) return false;
        break;
      case OnePassStep::Kind::Bytes: {
        if (step.min == 1 && step.max == 1) {
          if (pos >= text.size() || !step.set.has(static_cast<std::uint8_t>(text[pos])))
            return false;
          ++pos;
          break;
        }
        std::size_t limit = step.max == kUnbounded ? text.size() : step.max;
        std::size_t taken = scanRun(plan.scanners[step.scanner], text, pos, limit);
        if (step.max == kUnbounded && step.min < step.max) {
          // Every later start whose run would begin inside this run ends it
          // at the same byte and fails the same way.
          resume = std::max(resume, pos + taken - plan.fixedBeforeRun + 1);
        }
        if (taken < step.min) return false;
        pos += taken;
        break;
      }
    }
  }
  end = pos;
  return true;
}

// The leftmost start at `from` or later where an attempt succeeds, or npos.
template <bool kRecordGroups>
std::size_t firstMatch(const Program& prog, std::string_view text, std::size_t from,
                       std::ptrdiff_t* caps, std::size_t& end) {
  std::size_t pos = from;
  for (;;) {
    std::size_t start = prog.anchoredStart ? from : nextCandidate(prog, text, pos);
    if (start == std::string_view::npos) return start;
    std::size_t resume = start + 1;
    if (attempt<kRecordGroups>(prog.onePass, text, start, caps, end, resume)) return start;
    if (prog.anchoredStart) return std::string_view::npos;
    pos = resume;
    if (pos > text.size()) return std::string_view::npos;
  }
}

}  // namespace

void planOnePass(const SyntaxTree& tree, Program& prog) {
  if (tree.hasBackRefs) return;
  OnePassPlan& plan = prog.onePass;
  plan.steps.clear();
  plan.steps.reserve(std::min<std::size_t>(tree.nodes.size() + 2, 32));
  addGroupStep(plan, OnePassStep::Kind::Open, 0);
  if (!flatten(tree, plan)) {
    plan = OnePassPlan{};
    return;
  }
  addGroupStep(plan, OnePassStep::Kind::Close, 0);
  if (!checkDeterministic(plan)) {
    plan = OnePassPlan{};
    return;
  }
  plan.usable = true;
}

bool onePassSearch(const Program& prog, std::string_view text, std::size_t from,
                   std::span<std::ptrdiff_t> caps) {
  if (from > text.size()) return false;
  std::fill(caps.begin(), caps.end(), -1);
  std::size_t end = 0;
  return firstMatch<true>(prog, text, from, caps.data(), end) != std::string_view::npos;
}

bool onePassWholeMatch(const Program& prog, std::string_view text, std::size_t from,
                       std::size_t& start, std::size_t& end) {
  if (from > text.size()) return false;
  start = firstMatch<false>(prog, text, from, nullptr, end);
  return start != std::string_view::npos;
}

}  // namespace rak::patterns

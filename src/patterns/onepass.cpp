// Patterns that are a plain sequence of bytes, classes and runs of a class,
// where no choice is ever open: at most one run has a variable length, and
// the byte that must follow it can never be a member of it. Then the run
// simply takes every byte its class allows (backing off could never help),
// and a match attempt is one pass over the text with a tight scan for the
// run. All of the converter's own patterns have this shape.
#include <algorithm>
#include <span>

#include "patterns/prog.h"

namespace rak::patterns {
namespace {

const Node& nodeAt(const SyntaxTree& tree, int index) {
  return tree.nodes[static_cast<std::size_t>(index)];
}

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

// The node as a sequence of steps; false when it holds a choice.
bool flatten(const SyntaxTree& tree, int index, OnePassPlan& plan) {
  const Node& node = nodeAt(tree, index);
  switch (node.kind) {
    case NodeKind::Empty: return true;
    case NodeKind::Bytes: addBytes(plan, node.set, 1, 1); return true;
    case NodeKind::TextStart: addAssert(plan, AssertKind::TextStart); return true;
    case NodeKind::TextEnd: addAssert(plan, AssertKind::TextEnd); return true;
    case NodeKind::LineStart: addAssert(plan, AssertKind::LineStart); return true;
    case NodeKind::LineEnd: addAssert(plan, AssertKind::LineEnd); return true;
    case NodeKind::WordBoundary: addAssert(plan, AssertKind::WordBoundary); return true;
    case NodeKind::NotWordBoundary: addAssert(plan, AssertKind::NotWordBoundary); return true;
    case NodeKind::Group: {
      OnePassStep open;
      open.kind = OnePassStep::Kind::Open;
      open.group = static_cast<std::uint32_t>(node.group);
      plan.steps.push_back(open);
      if (!flatten(tree, node.children.front(), plan)) return false;
      OnePassStep close = open;
      close.kind = OnePassStep::Kind::Close;
      plan.steps.push_back(close);
      return true;
    }
    case NodeKind::Concat:
      for (int child : node.children)
        if (!flatten(tree, child, plan)) return false;
      return true;
    case NodeKind::Repeat: {
      const Node& body = nodeAt(tree, node.children.front());
      if (body.kind != NodeKind::Bytes) return false;
      if (!node.greedy && node.min != node.max) return false;
      if (node.max > 0) addBytes(plan, body.set, node.min, node.max);
      return true;
    }
    case NodeKind::Alternate:
    case NodeKind::BackRef: return false;
  }
  return false;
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
  OnePassStep open;
  open.kind = OnePassStep::Kind::Open;
  open.group = 0;
  plan.steps.push_back(open);
  if (!flatten(tree, tree.root, plan)) {
    plan = OnePassPlan{};
    return;
  }
  OnePassStep close = open;
  close.kind = OnePassStep::Kind::Close;
  plan.steps.push_back(close);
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

// The syntax tree into a program. Every construct falls through to the
// instruction after it; choices are Split instructions whose first target is
// the preferred one, so that the order of the threads is the backtracking
// order. Counted repetitions are written out copy by copy.
//
// The tree is walked on a stack of its own, one entry per open node, so
// that the nesting depth costs heap, never call stack. The parser has
// counted the instructions already (it alone refuses a pattern too large):
// the compiler emits exactly that many and checks that it did.
#include <algorithm>
#include <limits>

#include "common/failure.h"
#include "patterns/prefilter.h"
#include "patterns/prog.h"

namespace rak::patterns {
namespace {

constexpr std::uint32_t kNoInst = std::numeric_limits<std::uint32_t>::max();

// A node being emitted: how far it has got and what it must still patch.
struct Visit {
  int node = 0;
  std::uint32_t step = 0;      // children or copies begun
  std::uint32_t mark = 0;      // the instruction a choice still needs to aim
  std::uint32_t chain = kNoInst;  // instructions still to aim at the end, linked
};

struct Emitter {
  const SyntaxTree& tree;
  Program& prog;
  std::vector<Visit> visits;
};

// A count that differs from what the compiler emits is a fault of the
// engine's own, never of the pattern.
[[noreturn]] void miscounted() {
  throw Error("the compiled program's size differs from the parser's count");
}

std::uint32_t here(const Emitter& em) { return static_cast<std::uint32_t>(em.prog.insts.size()); }

Inst& instAt(Emitter& em, std::uint32_t index) { return em.prog.insts[index]; }

std::uint32_t addInst(Emitter& em, Op op, std::uint32_t x = 0, std::uint32_t y = 0,
                      std::uint8_t arg = 0) {
  if (em.prog.insts.size() >= em.tree.programSize) miscounted();
  Inst inst;
  inst.op = op;
  inst.arg = arg;
  inst.x = x;
  inst.y = y;
  em.prog.insts.push_back(inst);
  return here(em) - 1;
}

void emitBytes(Emitter& em, const ByteSet& set) {
  if (set.isSingle()) {
    addInst(em, Op::Byte, 0, 0, set.first());
    return;
  }
  // Patterns hold few distinct classes: a linear look-up beats a map.
  auto& sets = em.prog.sets;
  std::size_t index = 0;
  while (index < sets.size() && !(sets[index] == set)) ++index;
  if (index == sets.size()) sets.push_back(set);
  addInst(em, Op::Set, static_cast<std::uint32_t>(index));
}

// A Split that prefers `body` when greedy and `other` when lazy.
void setChoice(Inst& split, bool greedy, std::uint32_t body, std::uint32_t other) {
  split.x = greedy ? body : other;
  split.y = greedy ? other : body;
}

// Aims every Jmp on the chain (linked through x) at the next instruction.
void aimJumps(Emitter& em, std::uint32_t chain) {
  while (chain != kNoInst) {
    Inst& jump = instAt(em, chain);
    chain = jump.x;
    jump.x = here(em);
  }
}

// Emits child `child` of the visit on top next; the visit goes on after it.
void descend(Emitter& em, int child) { em.visits.push_back({child, 0, 0, kNoInst}); }

void finish(Emitter& em) { em.visits.pop_back(); }

// A Group: Open, the body, Close.
void stepGroup(Emitter& em, Visit& visit, const Node& node) {
  const auto group = static_cast<std::uint32_t>(node.group);
  if (visit.step++ == 0) {
    addInst(em, Op::Open, group);
    descend(em, node.children.front());
    return;
  }
  addInst(em, Op::Close, group);
  finish(em);
}

void stepConcat(Emitter& em, Visit& visit, const Node& node) {
  if (visit.step == node.children.size()) {
    finish(em);
    return;
  }
  descend(em, node.children[visit.step++]);
}

// Every alternative but the last: split(this, next); this; jmp out; next: ...
void stepAlternate(Emitter& em, Visit& visit, const Node& node) {
  const std::size_t count = node.children.size();
  const std::uint32_t k = visit.step++;
  if (k == count) {
    aimJumps(em, visit.chain);
    finish(em);
    return;
  }
  if (k > 0) {  // alternative k - 1 is done, and was not the last
    visit.chain = addInst(em, Op::Jmp, visit.chain);
    instAt(em, visit.mark).y = here(em);
  }
  if (k + 1 < count) visit.mark = addInst(em, Op::Split, here(em) + 1);
  descend(em, node.children[k]);
}

// The copies every match needs, then a loop or the optional copies:
//   unbounded, min 0:  L: split(body, out); body; jmp L; out:
//   unbounded, min >0: (min - 1 copies) L: body; split(L, out); out:
//   bounded:           (min copies) then max - min times: split(copy, out); copy; ... out:
void stepRepeat(Emitter& em, Visit& visit, const Node& node) {
  const int body = node.children.front();
  const bool unbounded = node.max == kUnbounded;
  std::uint32_t mandatory = node.min;
  if (unbounded && mandatory > 0) --mandatory;  // the loop holds one
  const std::uint32_t copy = visit.step++;
  if (copy < mandatory) {
    descend(em, body);
    return;
  }
  if (unbounded) {
    if (copy == mandatory) {
      visit.mark = node.min == 0 ? addInst(em, Op::Split) : here(em);
      descend(em, body);
      return;
    }
    if (node.min == 0) {
      addInst(em, Op::Jmp, visit.mark);
      setChoice(instAt(em, visit.mark), node.greedy, visit.mark + 1, here(em));
    } else {
      const std::uint32_t split = addInst(em, Op::Split);
      setChoice(instAt(em, split), node.greedy, visit.mark, here(em));
    }
    finish(em);
    return;
  }
  if (copy < node.max) {
    // The chain of optional copies' Splits runs through y until `out` is known.
    visit.chain = addInst(em, Op::Split, 0, visit.chain);
    descend(em, body);
    return;
  }
  for (std::uint32_t split = visit.chain; split != kNoInst;) {
    Inst& inst = instAt(em, split);
    const std::uint32_t next = inst.y;
    setChoice(inst, node.greedy, split + 1, here(em));
    split = next;
  }
  finish(em);
}

void emitTree(Emitter& em, int root) {
  descend(em, root);
  while (!em.visits.empty()) {
    Visit& visit = em.visits.back();
    const Node& node = nodeAt(em.tree, visit.node);
    switch (node.kind) {
      case NodeKind::Empty: finish(em); break;
      case NodeKind::Bytes:
        emitBytes(em, node.set);
        finish(em);
        break;
      case NodeKind::Assert:
        addInst(em, Op::Assert, 0, 0, static_cast<std::uint8_t>(node.assertion));
        finish(em);
        break;
      case NodeKind::BackRef:
        addInst(em, Op::BackRef, static_cast<std::uint32_t>(node.group));
        finish(em);
        break;
      case NodeKind::Group: stepGroup(em, visit, node); break;
      case NodeKind::Concat: stepConcat(em, visit, node); break;
      case NodeKind::Alternate: stepAlternate(em, visit, node); break;
      case NodeKind::Repeat: stepRepeat(em, visit, node); break;
    }
  }
}

}  // namespace

void compileProgram(const SyntaxTree& tree, const Attributes& attributes, Program& prog) {
  prog.groupCount = tree.groupCount;
  prog.hasBackRefs = tree.hasBackRefs;
  prog.ignoreCase = attributes.ignoreCase;
  Emitter em{tree, prog, {}};
  prog.insts.reserve(static_cast<std::size_t>(tree.programSize));
  addInst(em, Op::Open, 0);
  emitTree(em, tree.root);
  addInst(em, Op::Close, 0);
  addInst(em, Op::Match);
  if (prog.insts.size() != tree.programSize) miscounted();
  planStarts(tree, prog);
  planOnePass(tree, prog);
  // The one-pass matcher needs no filter: it is linear and fast as it is.
  if (!prog.onePass.usable) planRequired(tree, prog);
}

}  // namespace rak::patterns

// The syntax tree into a program. Every construct falls through to the
// instruction after it; choices are Split instructions whose first target is
// the preferred one, so that the order of the threads is the backtracking
// order. Counted repetitions are written out copy by copy, under a size budget.
#include <algorithm>

#include "patterns/prog.h"
#include "patterns/regexp_exception.h"

namespace rak::patterns {
namespace {

struct Emitter {
  const SyntaxTree& tree;
  Program& prog;
};

std::uint32_t here(const Emitter& em) { return static_cast<std::uint32_t>(em.prog.insts.size()); }

std::uint32_t addInst(Emitter& em, Op op, std::uint32_t x = 0, std::uint32_t y = 0,
                      std::uint8_t arg = 0) {
  if (em.prog.insts.size() >= kMaxProgramSize) throw RegExpException("pattern too large");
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

void emitAssert(Emitter& em, AssertKind kind) {
  addInst(em, Op::Assert, 0, 0, static_cast<std::uint8_t>(kind));
}

void emit(Emitter& em, int index);

void emitAlternate(Emitter& em, const Node& node) {
  std::vector<std::uint32_t> jumps;
  for (std::size_t k = 0; k + 1 < node.children.size(); ++k) {
    std::uint32_t split = addInst(em, Op::Split, here(em) + 1);
    emit(em, node.children[k]);
    jumps.push_back(addInst(em, Op::Jmp));
    em.prog.insts[split].y = here(em);
  }
  emit(em, node.children.back());
  for (auto jump : jumps) em.prog.insts[jump].x = here(em);
}

// A Split that prefers `body` when greedy and `other` when lazy.
void setChoice(Inst& split, bool greedy, std::uint32_t body, std::uint32_t other) {
  split.x = greedy ? body : other;
  split.y = greedy ? other : body;
}

void emitRepeat(Emitter& em, const Node& node) {
  int body = node.children.front();
  std::uint32_t mandatory = node.min;
  if (node.max == kUnbounded && mandatory > 0) --mandatory;  // the loop below holds one
  for (std::uint32_t k = 0; k < mandatory; ++k) emit(em, body);
  if (node.max == kUnbounded) {
    if (node.min == 0) {
      // L: split(body, out); body; jmp L; out:
      std::uint32_t loop = addInst(em, Op::Split);
      emit(em, body);
      addInst(em, Op::Jmp, loop);
      setChoice(em.prog.insts[loop], node.greedy, loop + 1, here(em));
    } else {
      // L: body; split(L, out); out:
      std::uint32_t loop = here(em);
      emit(em, body);
      std::uint32_t split = addInst(em, Op::Split);
      setChoice(em.prog.insts[split], node.greedy, loop, here(em));
    }
    return;
  }
  // Each optional copy: split(copy, out); copy; ... out:
  std::vector<std::uint32_t> splits;
  for (std::uint32_t k = node.min; k < node.max; ++k) {
    splits.push_back(addInst(em, Op::Split));
    emit(em, body);
  }
  for (auto split : splits) setChoice(em.prog.insts[split], node.greedy, split + 1, here(em));
}

void emit(Emitter& em, int index) {
  const Node& node = em.tree.nodes[static_cast<std::size_t>(index)];
  switch (node.kind) {
    case NodeKind::Empty: return;
    case NodeKind::Bytes: emitBytes(em, node.set); return;
    case NodeKind::TextStart: emitAssert(em, AssertKind::TextStart); return;
    case NodeKind::TextEnd: emitAssert(em, AssertKind::TextEnd); return;
    case NodeKind::LineStart: emitAssert(em, AssertKind::LineStart); return;
    case NodeKind::LineEnd: emitAssert(em, AssertKind::LineEnd); return;
    case NodeKind::WordBoundary: emitAssert(em, AssertKind::WordBoundary); return;
    case NodeKind::NotWordBoundary: emitAssert(em, AssertKind::NotWordBoundary); return;
    case NodeKind::BackRef: addInst(em, Op::BackRef, static_cast<std::uint32_t>(node.group)); return;
    case NodeKind::Group:
      addInst(em, Op::Open, static_cast<std::uint32_t>(node.group));
      emit(em, node.children.front());
      addInst(em, Op::Close, static_cast<std::uint32_t>(node.group));
      return;
    case NodeKind::Concat:
      for (int child : node.children) emit(em, child);
      return;
    case NodeKind::Alternate: emitAlternate(em, node); return;
    case NodeKind::Repeat: emitRepeat(em, node); return;
  }
}

}  // namespace

void compileProgram(const SyntaxTree& tree, const Attributes& attributes, Program& prog) {
  prog.groupCount = tree.groupCount;
  prog.hasBackRefs = tree.hasBackRefs;
  prog.ignoreCase = attributes.ignoreCase;
  Emitter em{tree, prog};
  prog.insts.reserve(std::min<std::size_t>(tree.nodes.size() + 4, 4096));
  addInst(em, Op::Open, 0);
  emit(em, tree.root);
  addInst(em, Op::Close, 0);
  addInst(em, Op::Match);
  // The Pike VM may hold a capture array for every byte-taking instruction
  // at once; many groups in a large program would make that huge.
  std::size_t takers = 0;
  for (const Inst& inst : prog.insts)
    if (inst.op == Op::Byte || inst.op == Op::Set) ++takers;
  if ((takers + 1) * prog.slotCount() > kMaxCaptureSlots) throw RegExpException("pattern too large");
  planStarts(tree, prog);
  planOnePass(tree, prog);
  // The one-pass matcher needs no filter: it is linear and fast as it is.
  if (!prog.onePass.usable) planRequired(tree, prog);
}

}  // namespace rak::patterns

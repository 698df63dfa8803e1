// Two backtrackers on an explicit heap stack; neither recurses.
//
// The bounded one remembers every (instruction, offset) pair it has tried:
// without back-references the future of such a pair does not depend on how
// it was reached, so a pair tried once and failed fails again. That keeps it
// linear, at the price of a bitmap of program size times text length bits.
//
// The plain one serves patterns with back-references, whose future does
// depend on the captures. It only refuses to come back to an instruction at
// the offset where the current path already passed it (a loop that went
// round without consuming anything); otherwise it tries every path in order.
#include <algorithm>

#include "patterns/prefilter.h"
#include "patterns/prog.h"
#include "patterns/search_space.h"

namespace rak::patterns {
namespace {

enum JobKind : std::uint32_t { TryAt = 0, RestoreCapture = 1, RestoreChain = 2 };

void pushRestore(std::vector<BacktrackJob>& jobs, std::vector<std::ptrdiff_t>& caps,
                 std::size_t slot) {
  jobs.push_back({RestoreCapture, static_cast<std::uint32_t>(slot), caps[slot]});
}

bool byteMatches(const Program& prog, const Inst& inst, std::uint8_t byte) {
  return inst.op == Op::Byte ? byte == inst.arg : prog.sets[inst.x].has(byte);
}

// The bytes of the last complete span of `group`, again at `pos`; false when
// the group took no part.
bool backRefMatches(const Program& prog, std::string_view text, const std::ptrdiff_t* caps,
                    std::uint32_t group, std::size_t& pos) {
  std::ptrdiff_t start = caps[startSlot(group)];
  std::ptrdiff_t end = caps[endSlot(group)];
  if (start < 0) return false;
  auto length = static_cast<std::size_t>(end - start);
  if (text.size() - pos < length) return false;
  for (std::size_t k = 0; k < length; ++k) {
    auto a = static_cast<std::uint8_t>(text[static_cast<std::size_t>(start) + k]);
    auto b = static_cast<std::uint8_t>(text[pos + k]);
    if (a != b && !(prog.ignoreCase && foldAscii(a) == foldAscii(b))) return false;
  }
  pos += length;
  return true;
}

// Start offsets in order: every candidate, or `from` alone for a pattern
// anchored at the text's start.
template <typename TryFrom>
bool eachStart(const Program& prog, std::string_view text, std::size_t from, bool accelerate,
               TryFrom tryFrom) {
  for (std::size_t start = from; start <= text.size(); ++start) {
    if (accelerate && !prog.anchoredStart) {
      start = nextCandidate(prog, text, start);
      if (start == std::string_view::npos) return false;
    }
    if (tryFrom(start)) return true;
    if (prog.anchoredStart) return false;
  }
  return false;
}

enum class Step { Next, Fail, Matched };

// One instruction of a path at `pos`: moves `pc` and `pos` on, and pushes the
// alternatives and the capture restores that going back will need.
// Inlined into both loops: a call per instruction costs the bounded
// backtracker a tenth of its speed.
[[gnu::always_inline]] inline Step step(const Program& prog, std::string_view text,
                                        std::vector<BacktrackJob>& jobs,
                                        std::vector<std::ptrdiff_t>& work, std::uint32_t& pc,
                                        std::size_t& pos) {
  const Inst& inst = prog.insts[pc];
  switch (inst.op) {
    case Op::Byte:
    case Op::Set:
      if (pos >= text.size() || !byteMatches(prog, inst, static_cast<std::uint8_t>(text[pos])))
        return Step::Fail;
      ++pc;
      ++pos;
      return Step::Next;
    case Op::BackRef:
      if (!backRefMatches(prog, text, work.data(), inst.x, pos)) return Step::Fail;
      ++pc;
      return Step::Next;
    case Op::Split:
      jobs.push_back({TryAt, inst.y, static_cast<std::ptrdiff_t>(pos)});
      pc = inst.x;
      return Step::Next;
    case Op::Jmp:
      pc = inst.x;
      return Step::Next;
    case Op::Open:
      pushRestore(jobs, work, pendingSlot(inst.x));
      work[pendingSlot(inst.x)] = static_cast<std::ptrdiff_t>(pos);
      ++pc;
      return Step::Next;
    case Op::Close:
      pushRestore(jobs, work, startSlot(inst.x));
      pushRestore(jobs, work, endSlot(inst.x));
      work[startSlot(inst.x)] = work[pendingSlot(inst.x)];
      work[endSlot(inst.x)] = static_cast<std::ptrdiff_t>(pos);
      ++pc;
      return Step::Next;
    case Op::Assert:
      if (!assertHolds(static_cast<AssertKind>(inst.arg), text, pos)) return Step::Fail;
      ++pc;
      return Step::Next;
    case Op::Match:
      return Step::Matched;
  }
  return Step::Fail;
}

// Every path from `start`, in priority order, until one matches. `guard`
// decides whether a path may go on at (pc, pos); that is all the two
// backtrackers differ in.
template <typename Guard>
bool tryPaths(const Program& prog, std::string_view text, std::size_t start, BacktrackSpace& space,
              Guard& guard, std::vector<std::ptrdiff_t>& caps) {
  auto& work = space.work;
  auto& jobs = space.jobs;
  jobs.clear();
  std::fill(work.begin(), work.end(), -1);
  jobs.push_back({TryAt, 0, static_cast<std::ptrdiff_t>(start)});
  while (!jobs.empty()) {
    const BacktrackJob job = jobs.back();
    jobs.pop_back();
    if (job.kind == RestoreCapture) {
      work[job.index] = job.value;
      continue;
    }
    if (job.kind == RestoreChain) {
      guard.restore(job);
      continue;
    }
    std::uint32_t pc = job.index;
    auto pos = static_cast<std::size_t>(job.value);
    while (guard.mayEnter(pc, pos, jobs)) {
      const Step next = step(prog, text, jobs, work, pc, pos);
      if (next == Step::Matched) {
        caps = work;
        return true;
      }
      if (next == Step::Fail) break;
    }
  }
  return false;
}

// The bounded backtracker's guard: a pair tried once is never tried again.
// The visited set holds one row of `stride` bits per offset, offset by
// offset, and grows and is wiped only as far as the search gets: a search
// that ends early costs no more than the rows it touched, however long the
// text. Every word past space.visitedDirty is clear.
struct VisitedPairs {
  BacktrackSpace& space;
  std::size_t from;
  std::size_t width;   // offsets from `from` to the end of the text, both included
  std::size_t stride;  // bits per offset: the program's size
  std::size_t readyRows = 0;  // rows [0, readyRows) are allocated and clear
  std::uint64_t* bits = nullptr;  // space.visited's words, valid for readyRows rows

  [[gnu::noinline]] void reachRow(std::size_t row) {
    std::size_t rows = std::min(width, std::max({row + 1, 2 * readyRows, std::size_t{256}}));
    std::size_t words = (rows * stride + 63) / 64;
    if (words > space.visited.size()) space.visited.resize(words);  // the new words are clear
    space.visitedDirty = std::max(space.visitedDirty, words);
    readyRows = rows;
    bits = space.visited.data();
  }

  [[gnu::always_inline]] bool mayEnter(std::uint32_t pc, std::size_t pos,
                                       std::vector<BacktrackJob>&) {
    if (pos - from >= readyRows) reachRow(pos - from);
    std::size_t bit = (pos - from) * stride + pc;
    std::uint64_t mask = std::uint64_t{1} << (bit & 63);
    std::uint64_t& word = bits[bit >> 6];
    if (word & mask) return false;
    word |= mask;
    return true;
  }

  void restore(const BacktrackJob&) {}
};

// The plain backtracker's guard. chain[pc]: the offset at which the current
// path last passed the zero-width instruction pc (offsets only grow along a
// path, so an equal offset means the path went round a loop without
// consuming anything, and going on would loop for ever).
struct LoopMarks {
  const Program& prog;
  std::vector<std::ptrdiff_t>& chain;

  bool mayEnter(std::uint32_t pc, std::size_t pos, std::vector<BacktrackJob>& jobs) {
    const Op op = prog.insts[pc].op;
    const bool zeroWidth = op == Op::Split || op == Op::Jmp || op == Op::Open ||
                           op == Op::Close || op == Op::Assert;
    if (!zeroWidth) return true;
    const auto at = static_cast<std::ptrdiff_t>(pos);
    if (chain[pc] == at) return false;
    jobs.push_back({RestoreChain, pc, chain[pc]});
    chain[pc] = at;
    return true;
  }

  void restore(const BacktrackJob& job) { chain[job.index] = job.value; }
};

}  // namespace

bool boundedSearch(const Program& prog, std::string_view text, std::size_t from, bool accelerate,
                   BacktrackSpace& space, std::vector<std::ptrdiff_t>& caps) {
  if (from > text.size()) return false;
  // The rows the last search touched are wiped here.
  std::fill_n(space.visited.begin(), space.visitedDirty, std::uint64_t{0});
  space.visitedDirty = 0;
  space.work.assign(prog.slotCount(), -1);
  VisitedPairs guard{space, from, text.size() - from + 1, prog.insts.size()};
  return eachStart(prog, text, from, accelerate, [&](std::size_t start) {
    return tryPaths(prog, text, start, space, guard, caps);
  });
}

bool backtrackSearch(const Program& prog, std::string_view text, std::size_t from,
                     bool accelerate, BacktrackSpace& space, std::vector<std::ptrdiff_t>& caps) {
  if (from > text.size()) return false;
  space.chain.assign(prog.insts.size(), -1);
  space.work.assign(prog.slotCount(), -1);
  LoopMarks guard{prog, space.chain};
  return eachStart(prog, text, from, accelerate, [&](std::size_t start) {
    return tryPaths(prog, text, start, space, guard, caps);
  });
}

}  // namespace rak::patterns

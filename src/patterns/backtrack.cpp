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

#include "patterns/prog.h"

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

}  // namespace

bool boundedSearch(Program& prog, std::string_view text, std::size_t from, bool accelerate,
                   std::vector<std::ptrdiff_t>& caps) {
  if (from > text.size()) return false;
  Scratch& scratch = prog.scratch;
  const std::size_t width = text.size() - from + 1;
  const std::size_t stride = prog.insts.size();
  // The visited set holds one row of `stride` bits per offset, offset by
  // offset, and grows and is wiped only as far as the search gets: a search
  // that ends early costs no more than the rows it touched, however long the
  // text. The rows the last search touched are wiped here; every word past
  // scratch.visitedDirty is clear.
  auto& visited = scratch.visited;
  std::fill_n(visited.begin(), scratch.visitedDirty, std::uint64_t{0});
  scratch.visitedDirty = 0;
  std::size_t readyRows = 0;  // rows [0, readyRows) are allocated and clear
  auto reachRow = [&](std::size_t row) {
    std::size_t rows = std::min(width, std::max({row + 1, 2 * readyRows, std::size_t{256}}));
    std::size_t words = (rows * stride + 63) / 64;
    if (words > visited.size()) visited.resize(words);  // the new words are clear
    scratch.visitedDirty = std::max(scratch.visitedDirty, words);
    readyRows = rows;
  };
  auto& work = scratch.work;
  auto& jobs = scratch.jobs;
  work.assign(prog.slotCount(), -1);

  auto tryFrom = [&](std::size_t start) {
    jobs.clear();
    std::fill(work.begin(), work.end(), -1);
    jobs.push_back({TryAt, 0, static_cast<std::ptrdiff_t>(start)});
    while (!jobs.empty()) {
      BacktrackJob job = jobs.back();
      jobs.pop_back();
      if (job.kind == RestoreCapture) {
        work[job.index] = job.value;
        continue;
      }
      std::uint32_t pc = job.index;
      auto pos = static_cast<std::size_t>(job.value);
      if (pos - from >= readyRows) reachRow(pos - from);
      for (;;) {
        std::size_t bit = (pos - from) * stride + pc;
        std::uint64_t mask = std::uint64_t{1} << (bit & 63);
        if (scratch.visited[bit >> 6] & mask) break;
        scratch.visited[bit >> 6] |= mask;
        const Inst& inst = prog.insts[pc];
        bool follow = true;
        switch (inst.op) {
          case Op::Byte:
          case Op::Set:
            if (pos < text.size() && byteMatches(prog, inst, static_cast<std::uint8_t>(text[pos]))) {
              ++pc;
              ++pos;
              if (pos - from >= readyRows) reachRow(pos - from);
            } else {
              follow = false;
            }
            break;
          case Op::Split:
            jobs.push_back({TryAt, inst.y, static_cast<std::ptrdiff_t>(pos)});
            pc = inst.x;
            break;
          case Op::Jmp: pc = inst.x; break;
          case Op::Open:
            pushRestore(jobs, work, pendingSlot(inst.x));
            work[pendingSlot(inst.x)] = static_cast<std::ptrdiff_t>(pos);
            ++pc;
            break;
          case Op::Close:
            pushRestore(jobs, work, startSlot(inst.x));
            pushRestore(jobs, work, endSlot(inst.x));
            work[startSlot(inst.x)] = work[pendingSlot(inst.x)];
            work[endSlot(inst.x)] = static_cast<std::ptrdiff_t>(pos);
            ++pc;
            break;
          case Op::Assert:
            if (assertHolds(static_cast<AssertKind>(inst.arg), text, pos)) {
              ++pc;
            } else {
              follow = false;
            }
            break;
          case Op::Match: caps = work; return true;
          case Op::BackRef: follow = false; break;  // programs with them go to backtrackSearch
        }
        if (!follow) break;
      }
    }
    return false;
  };
  return eachStart(prog, text, from, accelerate, tryFrom);
}

bool backtrackSearch(Program& prog, std::string_view text, std::size_t from, bool accelerate,
                     std::vector<std::ptrdiff_t>& caps) {
  if (from > text.size()) return false;
  Scratch& scratch = prog.scratch;
  auto& work = scratch.work;
  auto& jobs = scratch.jobs;
  // chain[pc]: the offset at which the current path last passed the
  // zero-width instruction pc (offsets only grow along a path, so an equal
  // offset means the path went round a loop without consuming anything).
  auto& chain = scratch.chain;
  chain.assign(prog.insts.size(), -1);
  work.assign(prog.slotCount(), -1);

  auto tryFrom = [&](std::size_t start) {
    jobs.clear();
    std::fill(work.begin(), work.end(), -1);
    jobs.push_back({TryAt, 0, static_cast<std::ptrdiff_t>(start)});
    while (!jobs.empty()) {
      BacktrackJob job = jobs.back();
      jobs.pop_back();
      if (job.kind == RestoreCapture) {
        work[job.index] = job.value;
        continue;
      }
      if (job.kind == RestoreChain) {
        chain[job.index] = job.value;
        continue;
      }
      std::uint32_t pc = job.index;
      auto pos = static_cast<std::size_t>(job.value);
      for (;;) {
        const Inst& inst = prog.insts[pc];
        bool zeroWidth = inst.op == Op::Split || inst.op == Op::Jmp || inst.op == Op::Open ||
                         inst.op == Op::Close || inst.op == Op::Assert;
        if (zeroWidth) {
          auto at = static_cast<std::ptrdiff_t>(pos);
          if (chain[pc] == at) break;
          jobs.push_back({RestoreChain, pc, chain[pc]});
          chain[pc] = at;
        }
        bool follow = true;
        switch (inst.op) {
          case Op::Byte:
          case Op::Set:
            if (pos < text.size() && byteMatches(prog, inst, static_cast<std::uint8_t>(text[pos]))) {
              ++pc;
              ++pos;
            } else {
              follow = false;
            }
            break;
          case Op::BackRef:
            if (backRefMatches(prog, text, work.data(), inst.x, pos)) {
              ++pc;
            } else {
              follow = false;
            }
            break;
          case Op::Split:
            jobs.push_back({TryAt, inst.y, static_cast<std::ptrdiff_t>(pos)});
            pc = inst.x;
            break;
          case Op::Jmp: pc = inst.x; break;
          case Op::Open:
            pushRestore(jobs, work, pendingSlot(inst.x));
            work[pendingSlot(inst.x)] = static_cast<std::ptrdiff_t>(pos);
            ++pc;
            break;
          case Op::Close:
            pushRestore(jobs, work, startSlot(inst.x));
            pushRestore(jobs, work, endSlot(inst.x));
            work[startSlot(inst.x)] = work[pendingSlot(inst.x)];
            work[endSlot(inst.x)] = static_cast<std::ptrdiff_t>(pos);
            ++pc;
            break;
          case Op::Assert:
            if (assertHolds(static_cast<AssertKind>(inst.arg), text, pos)) {
              ++pc;
            } else {
              follow = false;
            }
            break;
          case Op::Match:
            caps = work;
            return true;
        }
        if (!follow) break;
      }
    }
    return false;
  };
  return eachStart(prog, text, from, accelerate, tryFrom);
}

}  // namespace rak::patterns

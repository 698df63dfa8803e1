// The Pike VM: every thread of the program advances over the text in
// lockstep, one byte at a time. Threads are kept in priority order (the
// order in which a backtracker would try them) and a thread that reaches an
// instruction already on the list is dropped, since the earlier one has the
// same future and the higher priority. So the result is the backtracking
// order's, in time text length times program size, on stacks sized by the
// program alone.
#include <algorithm>
#include <limits>

#include "patterns/prog.h"

namespace rak::patterns {
namespace {

constexpr std::uint32_t kRestore = std::numeric_limits<std::uint32_t>::max();

void clearList(PikeList& list, std::size_t programSize) {
  if (list.mark.size() != programSize) {
    list.mark.assign(programSize, 0);
    list.generation = 0;
  }
  if (++list.generation == 0) {
    std::fill(list.mark.begin(), list.mark.end(), 0);
    list.generation = 1;
  }
  list.threads.clear();
  list.pool.clear();
}

void pushRestore(std::vector<PikeFrame>& frames, std::ptrdiff_t* caps, std::size_t slot) {
  frames.push_back({kRestore, static_cast<std::uint32_t>(slot), caps[slot]});
}

// Follows the zero-width instructions from `start` at `pos` and puts every
// thread it reaches on `list`, in priority order. `caps` is changed on the
// way and restored before the function returns.
void addThreads(const Program& prog, PikeList& list, std::uint32_t start,
                std::string_view text, std::size_t pos, std::ptrdiff_t* caps,
                std::vector<PikeFrame>& frames) {
  const std::size_t slotCount = prog.slotCount();
  const auto at = static_cast<std::ptrdiff_t>(pos);
  frames.clear();
  frames.push_back({start, 0, 0});
  while (!frames.empty()) {
    PikeFrame frame = frames.back();
    frames.pop_back();
    if (frame.pc == kRestore) {
      caps[frame.slot] = frame.value;
      continue;
    }
    std::uint32_t pc = frame.pc;
    for (;;) {
      if (list.mark[pc] == list.generation) break;
      list.mark[pc] = list.generation;
      const Inst& inst = prog.insts[pc];
      bool follow = true;
      switch (inst.op) {
        case Op::Jmp: pc = inst.x; break;
        case Op::Split:
          frames.push_back({inst.y, 0, 0});
          pc = inst.x;
          break;
        case Op::Open:
          pushRestore(frames, caps, pendingSlot(inst.x));
          caps[pendingSlot(inst.x)] = at;
          ++pc;
          break;
        case Op::Close:
          pushRestore(frames, caps, startSlot(inst.x));
          pushRestore(frames, caps, endSlot(inst.x));
          caps[startSlot(inst.x)] = caps[pendingSlot(inst.x)];
          caps[endSlot(inst.x)] = at;
          ++pc;
          break;
        case Op::Assert:
          if (assertHolds(static_cast<AssertKind>(inst.arg), text, pos)) {
            ++pc;
          } else {
            follow = false;
          }
          break;
        case Op::Byte:
        case Op::Set:
        case Op::Match:
        case Op::BackRef: {
          auto offset = static_cast<std::uint32_t>(list.pool.size());
          list.pool.insert(list.pool.end(), caps, caps + slotCount);
          list.threads.push_back({pc, offset});
          follow = false;
          break;
        }
      }
      if (!follow) break;
    }
  }
}

}  // namespace

bool pikeSearch(Program& prog, std::string_view text, std::size_t from, bool accelerate,
                std::vector<std::ptrdiff_t>& caps) {
  const std::size_t size = text.size();
  if (from > size) return false;
  Scratch& scratch = prog.scratch;
  const std::size_t slotCount = prog.slotCount();
  PikeList* current = &scratch.lists[0];
  PikeList* next = &scratch.lists[1];
  clearList(*current, prog.insts.size());
  scratch.work.assign(slotCount, -1);
  bool matched = false;
  std::size_t pos = from;
  for (;;) {
    if (!matched && (pos == from || !prog.anchoredStart)) {
      if (current->threads.empty() && accelerate && !prog.anchoredStart) {
        std::size_t candidate = nextCandidate(prog, text, pos);
        if (candidate == std::string_view::npos) break;
        pos = candidate;
      }
      std::fill(scratch.work.begin(), scratch.work.end(), -1);
      addThreads(prog, *current, 0, text, pos, scratch.work.data(), scratch.frames);
    }
    if (current->threads.empty()) {
      // No thread left: the search is over, or goes on at the next offset.
      if (matched || prog.anchoredStart || pos >= size) break;
      clearList(*current, prog.insts.size());
      ++pos;
      continue;
    }
    clearList(*next, prog.insts.size());
    const bool hasByte = pos < size;
    const auto byte = hasByte ? static_cast<std::uint8_t>(text[pos]) : std::uint8_t{0};
    for (std::size_t t = 0; t < current->threads.size(); ++t) {
      const PikeThread thread = current->threads[t];
      const Inst& inst = prog.insts[thread.pc];
      std::ptrdiff_t* threadCaps = current->pool.data() + thread.caps;
      if (inst.op == Op::Match) {
        caps.assign(threadCaps, threadCaps + slotCount);
        matched = true;
        break;  // the threads after this one have lower priority
      }
      if (!hasByte) continue;
      bool takes = inst.op == Op::Byte ? byte == inst.arg
                   : inst.op == Op::Set ? prog.sets[inst.x].has(byte)
                                        : false;
      if (takes) addThreads(prog, *next, thread.pc + 1, text, pos + 1, threadCaps, scratch.frames);
    }
    std::swap(current, next);
    if (pos >= size) break;
    ++pos;
  }
  return matched;
}

}  // namespace rak::patterns

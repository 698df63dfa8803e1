// The Pike VM: every thread of the program advances over the text in
// lockstep, one byte at a time. Threads are kept in priority order (the
// order in which a backtracker would try them) and a thread that reaches an
// instruction already on the list is dropped, since the earlier one has the
// same future and the higher priority. So the result is the backtracking
// order's, in time text length times program size, on stacks sized by the
// program alone.
#include <algorithm>
#include <limits>

#include "patterns/prefilter.h"
#include "patterns/prog.h"
#include "patterns/search_space.h"

namespace rak::patterns {
namespace {

constexpr std::uint32_t kRestore = std::numeric_limits<std::uint32_t>::max();

void clearList(PikeList& list, std::size_t programSize) {
  if (list.mark.size() != programSize) {
    list.mark.assign(programSize, 0);
    list.generation = 0;
    // A list holds each instruction at most once: its arrays never grow
    // during a search, so they are sized here once.
    list.threads.reserve(programSize);
  }
  if (++list.generation == 0) {
    std::fill(list.mark.begin(), list.mark.end(), 0);
    list.generation = 1;
  }
  list.threads.clear();
  list.pool.clear();
}

// Follows the zero-width instructions from `start` at `pos` and puts every
// thread it reaches on `list`, in priority order. `caps` is changed on the
// way and restored before the function returns. `frames` has room for two
// frames per instruction and one more: each instruction is entered at most
// once per call and pushes at most two.
void addThreads(const Program& prog, PikeList& list, std::uint32_t start,
                std::string_view text, std::size_t pos, std::ptrdiff_t* caps,
                PikeFrame* frames) {
  const std::size_t slotCount = prog.slotCount();
  const auto at = static_cast<std::ptrdiff_t>(pos);
  const Inst* insts = prog.insts.data();
  std::uint32_t* mark = list.mark.data();
  const std::uint32_t generation = list.generation;
  std::size_t top = 0;
  frames[top++] = {start, 0, 0};
  while (top > 0) {
    const PikeFrame frame = frames[--top];
    if (frame.pc == kRestore) {
      caps[frame.slot] = frame.value;
      continue;
    }
    std::uint32_t pc = frame.pc;
    for (;;) {
      if (mark[pc] == generation) break;
      mark[pc] = generation;
      const Inst& inst = insts[pc];
      bool follow = true;
      switch (inst.op) {
        case Op::Jmp: pc = inst.x; break;
        case Op::Split:
          frames[top++] = {inst.y, 0, 0};
          pc = inst.x;
          break;
        case Op::Open: {
          const std::size_t slot = pendingSlot(inst.x);
          frames[top++] = {kRestore, static_cast<std::uint32_t>(slot), caps[slot]};
          caps[slot] = at;
          ++pc;
          break;
        }
        case Op::Close: {
          const std::size_t startAt = startSlot(inst.x);
          const std::size_t endAt = endSlot(inst.x);
          frames[top++] = {kRestore, static_cast<std::uint32_t>(startAt), caps[startAt]};
          frames[top++] = {kRestore, static_cast<std::uint32_t>(endAt), caps[endAt]};
          caps[startAt] = caps[pendingSlot(inst.x)];
          caps[endAt] = at;
          ++pc;
          break;
        }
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

bool pikeSearch(const Program& prog, std::string_view text, std::size_t from, bool accelerate,
                PikeSpace& space, std::vector<std::ptrdiff_t>& caps) {
  const std::size_t size = text.size();
  if (from > size) return false;
  const std::size_t slotCount = prog.slotCount();
  PikeList* current = &space.lists[0];
  PikeList* next = &space.lists[1];
  clearList(*current, prog.insts.size());
  clearList(*next, prog.insts.size());
  space.work.assign(slotCount, -1);
  space.frames.resize(2 * prog.insts.size() + 1);
  PikeFrame* frames = space.frames.data();
  bool matched = false;
  std::size_t pos = from;
  for (;;) {
    if (!matched && (pos == from || !prog.anchoredStart)) {
      if (current->threads.empty() && accelerate && !prog.anchoredStart) {
        std::size_t candidate = nextCandidate(prog, text, pos);
        if (candidate == std::string_view::npos) break;
        pos = candidate;
      }
      // addThreads leaves `work` as it found it: unset throughout.
      addThreads(prog, *current, 0, text, pos, space.work.data(), frames);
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
      if (takes) addThreads(prog, *next, thread.pc + 1, text, pos + 1, threadCaps, frames);
    }
    std::swap(current, next);
    if (pos >= size) break;
    ++pos;
  }
  return matched;
}

}  // namespace rak::patterns

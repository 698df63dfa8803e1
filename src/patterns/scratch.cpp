// The search space a thread's programs hand on to each other.
#include <utility>

#include "patterns/prog.h"

namespace rak::patterns {
namespace {

template <typename T>
std::size_t bytesOf(const std::vector<T>& items) {
  return items.capacity() * sizeof(T);
}

std::size_t bytesHeld(const Scratch& scratch) {
  std::size_t bytes = bytesOf(scratch.frames) + bytesOf(scratch.work) +
                      bytesOf(scratch.visited) + bytesOf(scratch.jobs) +
                      bytesOf(scratch.chain) + bytesOf(scratch.result);
  for (const PikeList& list : scratch.lists)
    bytes += bytesOf(list.mark) + bytesOf(list.threads) + bytesOf(list.pool);
  return bytes;
}

// Set once the thread's spare is destroyed (at thread exit), so that a
// program destroyed later keeps its space to itself. A bool needs no
// destruction, so it can still be read then.
thread_local bool spareGone = false;

struct Spare {
  Scratch scratch;
  bool held = false;
  ~Spare() { spareGone = true; }
};
thread_local Spare spare;

}  // namespace

Scratch takeSpareScratch() {
  if (spareGone || !spare.held) return {};
  spare.held = false;
  return std::move(spare.scratch);
}

void leaveSpareScratch(Scratch&& scratch) {
  if (spareGone || bytesHeld(scratch) > kMaxSpareScratchBytes) return;
  spare.scratch = std::move(scratch);
  spare.held = true;
}

Program::Program() : scratch(takeSpareScratch()) {}

Program::~Program() { leaveSpareScratch(std::move(scratch)); }

}  // namespace rak::patterns

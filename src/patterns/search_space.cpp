// The pool of search spaces: a few slots of the process, each holding a
// space or nothing. Taking and giving back are one atomic exchange each, so a
// search pays no lock and no call into the system, and threads that search at
// once simply take different slots (or, past the pool, spaces of their own).
// The pool is never destroyed: pattern objects of static lifetime may still
// search while the process ends, and what it holds then is the process's to
// give back.
#include "patterns/search_space.h"

#include <array>
#include <atomic>

#include "patterns/held_bytes.h"

namespace rak::patterns {
namespace {

// One slot serves the run's single thread; the others serve tests and tools
// that search on a few threads at once.
constexpr std::size_t kPooledSpaces = 4;

// Constant-initialised and trivially destructible: usable before any other
// static object and after the last one is gone.
std::array<std::atomic<SearchSpace*>, kPooledSpaces> pooled{};

// The bytes a space holds, as kMaxKeptSearchBytes counts them.
std::size_t bytesHeld(const SearchSpace& space) {
  const PikeSpace& pike = space.pike;
  const BacktrackSpace& backtrack = space.backtrack;
  std::size_t bytes = capacityBytes(space.caps) + capacityBytes(pike.frames) +
                      capacityBytes(pike.work) + capacityBytes(backtrack.work) +
                      capacityBytes(backtrack.jobs) + capacityBytes(backtrack.visited) +
                      capacityBytes(backtrack.chain);
  for (const PikeList& list : pike.lists)
    bytes += capacityBytes(list.mark) + capacityBytes(list.threads) + capacityBytes(list.pool);
  return bytes;
}

}  // namespace

SpaceLease takeSearchSpace() {
  for (std::atomic<SearchSpace*>& slot : pooled) {
    if (slot.load(std::memory_order_relaxed) == nullptr) continue;
    if (SearchSpace* space = slot.exchange(nullptr, std::memory_order_acquire))
      return SpaceLease(space);
  }
  return SpaceLease(new SearchSpace);
}

void GiveBackSpace::operator()(SearchSpace* space) const noexcept {
  if (bytesHeld(*space) <= kMaxKeptSearchBytes) {
    for (std::atomic<SearchSpace*>& slot : pooled) {
      SearchSpace* empty = nullptr;
      if (slot.compare_exchange_strong(empty, space, std::memory_order_release,
                                       std::memory_order_relaxed))
        return;
    }
  }
  delete space;
}

}  // namespace rak::patterns

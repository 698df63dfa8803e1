// What a search writes while it runs: the capture array it leaves its match
// in and the matchers' working memory. A compiled program never changes, so
// any number of searches, on any thread, may run with one program at once;
// each works in a space of its own, taken for the length of one search from
// a small pool of the process and given back after it (a one-pass search
// with few groups needs none: its capture array lives on the stack). The
// run is a single thread, so its searches take and give back the same space
// again and again: a search of a long text does not grow and fault in fresh
// memory each time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace rak::patterns {

// ---- the Pike VM's (pikevm.cpp)

struct PikeThread {
  std::uint32_t pc;
  std::uint32_t caps;  // offset of the thread's capture array in the pool
};

struct PikeList {
  std::vector<std::uint32_t> mark;  // mark[pc] == generation: pc is on the list
  std::uint32_t generation = 0;
  std::vector<PikeThread> threads;
  std::vector<std::ptrdiff_t> pool;
};

struct PikeFrame {
  std::uint32_t pc;  // kRestore: restore slot `slot` to `value`
  std::uint32_t slot;
  std::ptrdiff_t value;
};

// The current and the next thread list, the frames that follow the
// zero-width instructions and the capture array they work on.
struct PikeSpace {
  PikeList lists[2];
  std::vector<PikeFrame> frames;
  std::vector<std::ptrdiff_t> work;
};

// ---- the backtrackers' (backtrack.cpp)

struct BacktrackJob {
  std::uint32_t kind;    // what to do: try a path, restore a capture or a loop mark
  std::uint32_t index;   // pc or slot
  std::ptrdiff_t value;  // pos or old value
};

// The capture array of the current path, the stack of jobs, the bounded
// backtracker's visited set and the plain one's loop marks.
struct BacktrackSpace {
  std::vector<std::ptrdiff_t> work;
  std::vector<BacktrackJob> jobs;
  std::vector<std::uint64_t> visited;
  std::size_t visitedDirty = 0;  // words of `visited` the last bounded search may have set
  std::vector<std::ptrdiff_t> chain;
};

struct SearchSpace {
  std::vector<std::ptrdiff_t> caps;  // the match a matcher found, as capture slots
  PikeSpace pike;
  BacktrackSpace backtrack;
};

// A space held beyond this is not given back to the pool but freed, so that
// one huge search does not pin its memory; below it the space is kept for
// the next search.
inline constexpr std::size_t kMaxKeptSearchBytes = std::size_t{16} << 20;

// Gives a space back to the pool when its lease ends (or frees it, when the
// pool is full or the space too large to keep).
struct GiveBackSpace {
  void operator()(SearchSpace* space) const noexcept;
};
using SpaceLease = std::unique_ptr<SearchSpace, GiveBackSpace>;

// A space for one search: a pooled one, or a new one when every pooled space
// is in use by searches on other threads.
SpaceLease takeSearchSpace();

}  // namespace rak::patterns

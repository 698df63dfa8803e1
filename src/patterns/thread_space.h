// Working memory that a matcher keeps for the searches of one thread. The
// compiled program never changes once made, so any number of pattern objects,
// on any thread, may search with it at once; what a search writes lives here.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace rak::patterns {

// The calling thread's `Space`, made on first use; nullptr once the thread's
// copy is gone (at thread exit, while static objects may still search). Each
// matcher instantiates it with a type of its own file.
template <typename Space>
Space* threadSpace() {
  // A bool needs no destruction, so it can still be read after the holder's end.
  thread_local bool gone = false;
  struct Holder {
    Space space;
    ~Holder() { gone = true; }
  };
  thread_local Holder holder;
  return gone ? nullptr : &holder.space;
}

// The thread's `Space`, or `own` once that is gone.
template <typename Space>
Space& threadSpaceOr(std::optional<Space>& own) {
  Space* space = threadSpace<Space>();
  return space != nullptr ? *space : own.emplace();
}

// Gives the thread's `Space` back when `bytesHeld` counts more than `keepAtMost`.
template <typename Space, typename BytesHeld>
void trimThreadSpace(std::size_t keepAtMost, BytesHeld bytesHeld) {
  Space* space = threadSpace<Space>();
  if (space != nullptr && bytesHeld(*space) > keepAtMost) *space = Space{};
}

template <typename T>
std::size_t capacityBytes(const std::vector<T>& items) {
  return items.capacity() * sizeof(T);
}

// A thread's space beyond this is given back when a pattern object is
// dropped, so that one huge search does not pin its memory; below it the
// space is kept for the next search, so that searches of long texts do not
// grow and fault in the same memory again and again.
inline constexpr std::size_t kMaxKeptSearchBytes = std::size_t{16} << 20;

// Each matcher's share of that rule (pikevm.cpp, backtrack.cpp).
void trimPikeSpace(std::size_t keepAtMost);
void trimBacktrackSpace(std::size_t keepAtMost);

}  // namespace rak::patterns

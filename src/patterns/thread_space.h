// Working memory that a matcher keeps for the searches of one thread. The
// compiled program never changes once made, so any number of pattern objects,
// on any thread, may search with it at once; what a search writes lives here,
// on the heap, held by the thread's slot (thread_slot.h) for its lifetime.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "patterns/thread_slot.h"

namespace rak::patterns {

// The slot that holds each thread's `Space`; a thread's `Space` is deleted
// when the thread ends.
template <typename Space>
const ThreadSlot& spaceSlot() {
  static const ThreadSlot slot =
      makeThreadSlot([](void* space) { delete static_cast<Space*>(space); });
  return slot;
}

// The calling thread's `Space` if it has made one, else nullptr.
template <typename Space>
Space* madeThreadSpace() {
  return static_cast<Space*>(threadValue(spaceSlot<Space>()));
}

// The calling thread's `Space`, made on first use; nullptr once the thread's
// copy is gone (at thread exit, while static objects may still search) or
// when the system has no slot for it. Each matcher instantiates it with a
// type of its own file.
template <typename Space>
Space* threadSpace() {
  if (Space* space = madeThreadSpace<Space>()) return space;
  auto made = std::make_unique<Space>();
  if (!setThreadValue(spaceSlot<Space>(), made.get())) return nullptr;
  return made.release();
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
  Space* space = madeThreadSpace<Space>();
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

// Per-thread values in one thread_local table. Thread-local storage is the
// system's own here, so the table's destructor runs on live storage. The
// thread's thread_local objects made after the table are destroyed before
// it; those made before it find the values released, and their searches
// work in space of their own.
#include <atomic>
#include <vector>

#include "patterns/thread_slot.h"

namespace rak::patterns {
namespace {

std::atomic<std::uint32_t> slotsMade{0};

// A bool needs no destruction, so it can still be read after the table's end.
thread_local bool released = false;

struct HeldValue {
  ReleaseThreadValue release = nullptr;
  void* value = nullptr;
};

struct ThreadValues {
  std::vector<HeldValue> bySlot;
  ~ThreadValues() {
    released = true;
    for (const HeldValue& held : bySlot)
      if (held.value != nullptr) held.release(held.value);
  }
};

thread_local ThreadValues threadValues;

}  // namespace

ThreadSlot makeThreadSlot(ReleaseThreadValue release) {
  return {slotsMade.fetch_add(1, std::memory_order_relaxed), release, true};
}

void* threadValue(const ThreadSlot& slot) noexcept {
  if (released) return nullptr;
  const std::vector<HeldValue>& bySlot = threadValues.bySlot;
  return slot.number < bySlot.size() ? bySlot[slot.number].value : nullptr;
}

bool setThreadValue(const ThreadSlot& slot, void* value) {
  if (released || !slot.usable) return false;
  std::vector<HeldValue>& bySlot = threadValues.bySlot;
  if (slot.number >= bySlot.size()) bySlot.resize(slot.number + 1);
  bySlot[slot.number] = {slot.release, value};
  return true;
}

}  // namespace rak::patterns

// Facts kept per output name while a plan is made row by row, in a few
// bytes a name: the names themselves are never kept, only a 64-bit hash of
// each, keyed at random for every plan so that no cache can be made in
// advance whose names share a hash (for a million names, two of them share
// one by chance about once in 10^7 plans, and the plan then takes them for
// one file).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>

namespace rak::plan {

struct HashKey {
  std::uint64_t first = 0, second = 0;
};

// A key of the system's randomness.
HashKey randomHashKey();

// SipHash-2-4 of `bytes` under `key`; never 0 (0 marks a free slot).
std::uint64_t nameHash(const HashKey& key, std::string_view bytes);

// An open-addressing table from name hashes to a value each.
namespace name_map_detail {

struct FreeStorage {
  void operator()(void* storage) const noexcept { std::free(storage); }
};

}  // namespace name_map_detail

// The slots are zeroed storage of the system's (calloc): a big table's
// pages cost memory only once a name lands in them, so a table made for
// every line of a long list that names few files stays small. A value's
// zero bytes are its value at first (as they are for the plain values kept).
template <typename Value>
struct NameMap {
  struct Slot {
    std::uint64_t hash;  // 0: free
    Value value;
  };
  static_assert(std::is_trivially_copyable_v<Slot>, "slots are zeroed storage");
  std::unique_ptr<Slot[], name_map_detail::FreeStorage> slots;
  std::size_t capacity = 0;  // a power of two, or 0
  std::size_t used = 0;
};

namespace name_map_detail {

template <typename Value>
typename NameMap<Value>::Slot& slotOf(typename NameMap<Value>::Slot* slots, std::size_t capacity,
                                      std::uint64_t hash) {
  const std::size_t mask = capacity - 1;
  for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
    if (slots[at].hash == hash || slots[at].hash == 0) return slots[at];
  }
}

// The slots for `names` names at four fifths full at most: a probe still
// ends within a few slots, and a hundred thousand names fit in 2^17.
inline std::size_t capacityFor(std::size_t names) {
  std::size_t capacity = 1024;
  while (4 * capacity < 5 * names) capacity *= 2;
  return capacity;
}

// Moves every name into zeroed slots of `capacity`.
template <typename Value>
void rebuild(NameMap<Value>& map, std::size_t capacity) {
  using Slot = typename NameMap<Value>::Slot;
  std::unique_ptr<Slot[], FreeStorage> bigger(static_cast<Slot*>(std::calloc(capacity, sizeof(Slot))));
  if (!bigger) throw std::bad_alloc();
  for (std::size_t at = 0; at < map.capacity; ++at) {
    const Slot& slot = map.slots[at];
    if (slot.hash != 0) slotOf<Value>(bigger.get(), capacity, slot.hash) = slot;
  }
  map.slots = std::move(bigger);
  map.capacity = capacity;
}

}  // namespace name_map_detail

// Room for `names` names without growing, where the system has it: growth
// holds the old table and the new one at once, and leaves the freed one to
// the allocator. Without the room the table grows as it fills.
template <typename Value>
void reserveNames(NameMap<Value>& map, std::size_t names) {
  const std::size_t capacity = name_map_detail::capacityFor(std::max(names, map.used));
  if (capacity <= map.capacity) return;
  try {
    name_map_detail::rebuild(map, capacity);
  } catch (const std::bad_alloc&) {
  }
}

// The value of `hash`, added (zero) when it is new; `added`
// tells which. The reference holds until the next call.
template <typename Value>
Value& findOrAdd(NameMap<Value>& map, std::uint64_t hash, bool& added) {
  if (5 * (map.used + 1) > 4 * map.capacity) {
    name_map_detail::rebuild(map, name_map_detail::capacityFor(map.used + 1));
  }
  auto& slot = name_map_detail::slotOf<Value>(map.slots.get(), map.capacity, hash);
  added = slot.hash == 0;
  if (added) {
    slot.hash = hash;
    ++map.used;
  }
  return slot.value;
}

}  // namespace rak::plan

// Facts kept per output name while a plan is made row by row, in a few
// bytes a name: the names themselves are never kept, only a 64-bit hash of
// each, keyed at random for every plan so that no cache can be made in
// advance whose names share a hash (for a million names, two of them share
// one by chance about once in 10^7 plans, and the plan then takes them for
// one file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace rak::plan {

struct HashKey {
  std::uint64_t first = 0, second = 0;
};

// A key of the system's randomness.
HashKey randomHashKey();

// SipHash-2-4 of `bytes` under `key`; never 0 (0 marks a free slot).
std::uint64_t nameHash(const HashKey& key, std::string_view bytes);

// An open-addressing table from name hashes to a value each.
template <typename Value>
struct NameMap {
  struct Slot {
    std::uint64_t hash = 0;  // 0: free
    Value value{};
  };
  std::vector<Slot> slots;
  std::size_t used = 0;
};

namespace name_map_detail {

template <typename Value>
typename NameMap<Value>::Slot& slotOf(std::vector<typename NameMap<Value>::Slot>& slots,
                                      std::uint64_t hash) {
  const std::size_t mask = slots.size() - 1;
  for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
    if (slots[at].hash == hash || slots[at].hash == 0) return slots[at];
  }
}

template <typename Value>
void grow(NameMap<Value>& map) {
  std::vector<typename NameMap<Value>::Slot> bigger(map.slots.empty() ? 1024 : map.slots.size() * 2);
  for (const auto& slot : map.slots) {
    if (slot.hash != 0) slotOf<Value>(bigger, slot.hash) = slot;
  }
  map.slots = std::move(bigger);
}

}  // namespace name_map_detail

// The value of `hash`, added (value-initialised) when it is new; `added`
// tells which. The reference holds until the next call.
template <typename Value>
Value& findOrAdd(NameMap<Value>& map, std::uint64_t hash, bool& added) {
  // Four fifths full at most: a probe still ends within a few slots, and a
  // hundred thousand names fit in 2^17 slots.
  if (5 * (map.used + 1) > 4 * map.slots.size()) name_map_detail::grow(map);
  auto& slot = name_map_detail::slotOf<Value>(map.slots, hash);
  added = slot.hash == 0;
  if (added) {
    slot.hash = hash;
    ++map.used;
  }
  return slot.value;
}

}  // namespace rak::plan

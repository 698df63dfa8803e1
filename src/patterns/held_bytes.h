// The heap bytes a vector holds (its capacity, not its size), as the cache of
// programs and the pool of search spaces count what they keep.
#pragma once

#include <cstddef>
#include <vector>

namespace rak::patterns {

template <typename T>
std::size_t capacityBytes(const std::vector<T>& items) {
  return items.capacity() * sizeof(T);
}

}  // namespace rak::patterns

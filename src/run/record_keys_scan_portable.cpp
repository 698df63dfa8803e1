// The key scan's loops on CPUs without the vector loops: the C library's
// byte search for each "=", then the byte before it; a byte loop for the
// end of a value.
#include <cstring>

#include "run/record_keys_scan.h"

namespace rak::run {

std::size_t nextKeyEquals(const char* bytes, std::size_t from, std::size_t end,
                          const KeyBefore& before) {
  while (from < end) {
    const void* found = std::memchr(bytes + from, '=', end - from);
    if (found == nullptr) return end;
    const auto equals = static_cast<std::size_t>(static_cast<const char*>(found) - bytes);
    if (before[static_cast<std::uint8_t>(bytes[equals - 1])] != 0) return equals;
    from = equals + 1;
  }
  return end;
}

std::size_t nextStopByte(const char* bytes, std::size_t from, std::size_t end) {
  for (; from < end; ++from) {
    const char byte = bytes[from];
    if (byte == '\r' || byte == '\n' || byte == '\0') return from;
  }
  return end;
}

std::span<const KeyScanLoop> availableKeyScanLoops() {
  static constexpr KeyScanLoop kLoops[] = {{"bytes", nextKeyEquals, nextStopByte}};
  return kLoops;
}

}  // namespace rak::run

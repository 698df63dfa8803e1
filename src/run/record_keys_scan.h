// The loops under the key scan: the next "=" whose previous byte may end a
// key, tested for both in one pass over the bytes, and the next byte that
// ends a value. The build picks one
// implementation file per CPU family: vector loops on x86-64 (SSE2, or AVX2
// where the CPU has it, asked once), a plain loop elsewhere.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace rak::run {

// For each byte value: the key whose "=" it stands before, plus one; 0 for
// a byte that stands before no key's "=".
using KeyBefore = std::array<std::uint8_t, 256>;

// The bytes the vector loops take in one step: a caller that scans a text
// as it grows saves the bytes short of a step for the next call, where the
// byte loop would otherwise take them one by one.
inline constexpr std::size_t kKeyScanStep = 64;

// The first offset in [from, end) that holds "=" and whose previous byte
// `before` names, or end. `from` is at least 1.
std::size_t nextKeyEquals(const char* bytes, std::size_t from, std::size_t end,
                          const KeyBefore& before);

// The first offset in [from, end) that holds CR, LF or NUL (where a value
// ends), or end.
std::size_t nextStopByte(const char* bytes, std::size_t from, std::size_t end);

// Every set of loops this CPU can run (the searches above take the last),
// for tests.
struct KeyScanLoop {
  const char* name;
  std::size_t (*next)(const char* bytes, std::size_t from, std::size_t end,
                      const KeyBefore& before);
  std::size_t (*nextStop)(const char* bytes, std::size_t from, std::size_t end);
};
std::span<const KeyScanLoop> availableKeyScanLoops();

}  // namespace rak::run

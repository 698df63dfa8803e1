// The loops under the byte scans, behind one table of functions. The build
// picks one implementation file per CPU family: on x86-64 the table holds
// SSE2 loops, or 32-byte AVX2 loops when the CPU has AVX2 (asked once, at
// first use); elsewhere it holds the plain byte loops below, which the
// vector loops also use for the last bytes of a text and to check candidates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace rak::patterns {

// The literal sets searched by the loops (patterns/literal_set.h, which the
// loops' own files include): named here only.
struct LiteralSet;
struct LiteralHit;

// A text's bytes as the loops read them.
inline const std::uint8_t* bytesOf(std::string_view text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

// A needle found by its first and its last byte, each compared after OR-ing a
// fold mask: 0x20 for an ASCII letter that may stand in either case (the
// needle then holds its lower case), 0 for a byte that must stand exactly.
struct EdgeNeedle {
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;  // at least 1
  bool folded = false;   // letters anywhere in the needle may stand in either case
  std::uint8_t first = 0, last = 0;
  std::uint8_t firstFold = 0, lastFold = 0;
};
EdgeNeedle makeEdgeNeedle(std::string_view needle, bool folded);

struct ScanKernels {
  const char* name;
  // The first start at `from` or later where the needle stands, or npos;
  // needs from + needle.size <= size.
  std::size_t (*findNeedle)(const std::uint8_t* text, std::size_t size, std::size_t from,
                            const EdgeNeedle& needle);
  // The first offset in [from, end) whose byte is one of the three (with
  // `outside`: is none of them), or end.
  std::size_t (*findByteOf)(const std::uint8_t* text, std::size_t from, std::size_t end,
                            const std::uint8_t few[3], bool outside);
  LiteralHit (*findAnyLiteral)(const std::uint8_t* text, std::size_t size, std::size_t from,
                               const LiteralSet& set);
};

// The loops the searches use: the fastest this CPU runs.
const ScanKernels& scanKernels();
// Every set of loops this CPU can run, slowest first, for tests and benchmarks.
std::span<const ScanKernels> availableScanKernels();

// ---- the plain byte loops

std::size_t findNeedleByBytes(const std::uint8_t* text, std::size_t size, std::size_t from,
                              const EdgeNeedle& needle);
std::size_t findByteOfByBytes(const std::uint8_t* text, std::size_t from, std::size_t end,
                              const std::uint8_t few[3], bool outside);
LiteralHit findAnyLiteralByBytes(const std::uint8_t* text, std::size_t size, std::size_t from,
                                 const LiteralSet& set);
inline constexpr ScanKernels kByteKernels = {"bytes", findNeedleByBytes, findByteOfByBytes,
                                             findAnyLiteralByBytes};

// ---- candidate checks for the vector loops: `candidates` flags starts
// block + 0, block + 1, ... whose first and last bytes agree

std::size_t firstNeedleAmong(const std::uint8_t* text, std::size_t block,
                             std::uint32_t candidates, const EdgeNeedle& needle);
LiteralHit firstLiteralAmong(const std::uint8_t* text, std::size_t size, std::size_t block,
                             std::uint32_t candidates, const LiteralSet& set);

}  // namespace rak::patterns

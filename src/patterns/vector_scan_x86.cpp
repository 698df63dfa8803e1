// The scan loops on x86-64: 16 bytes at a time with SSE2, which every x86-64
// CPU has, and 32 at a time with AVX2 where the CPU has it. The AVX2 loops
// are compiled for AVX2 one function at a time, so the program as a whole
// still runs on any x86-64 CPU; which loops run is decided once, on the
// first search.
//
// Each loop tests a whole block of start offsets at once and hands the rare
// offsets where a needle's first and last byte agree to the shared candidate
// check; the bytes too few for a block go to the plain byte loops.
#include <immintrin.h>

#include <array>
#include <bit>

#include "patterns/literal_set.h"
#include "patterns/vector_scan.h"

namespace rak::patterns {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// ---- SSE2

__m128i load16(const std::uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
__m128i splat16(std::uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
std::uint32_t mask16(__m128i flags) { return static_cast<std::uint32_t>(_mm_movemask_epi8(flags)); }

std::size_t findNeedleSse2(const std::uint8_t* text, std::size_t size, std::size_t from,
                           const EdgeNeedle& needle) {
  const std::size_t lastStart = size - needle.size;
  const std::size_t span = needle.size - 1;
  const __m128i first = splat16(needle.first), firstFold = splat16(needle.firstFold);
  const __m128i last = splat16(needle.last), lastFold = splat16(needle.lastFold);
  std::size_t at = from;
  for (; at + 15 <= lastStart; at += 16) {
    const __m128i heads = _mm_or_si128(load16(text + at), firstFold);
    const __m128i tails = _mm_or_si128(load16(text + at + span), lastFold);
    const std::uint32_t candidates =
        mask16(_mm_and_si128(_mm_cmpeq_epi8(heads, first), _mm_cmpeq_epi8(tails, last)));
    if (candidates == 0) continue;
    const std::size_t found = firstNeedleAmong(text, at, candidates, needle);
    if (found != npos) return found;
  }
  return findNeedleByBytes(text, size, at, needle);
}

__m128i oneOf16(__m128i bytes, __m128i a, __m128i b, __m128i c) {
  return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, a), _mm_cmpeq_epi8(bytes, b)),
                      _mm_cmpeq_epi8(bytes, c));
}

std::size_t findByteOfSse2(const std::uint8_t* text, std::size_t from, std::size_t end,
                           const std::uint8_t few[3], bool outside) {
  const __m128i a = splat16(few[0]), b = splat16(few[1]), c = splat16(few[2]);
  const std::uint32_t flip = outside ? 0xFFFFu : 0u;
  std::size_t at = from;
  for (; at + 16 <= end; at += 16) {
    const std::uint32_t hits = mask16(oneOf16(load16(text + at), a, b, c)) ^ flip;
    if (hits != 0) return at + static_cast<std::size_t>(std::countr_zero(hits));
  }
  return findByteOfByBytes(text, at, end, few, outside);
}

LiteralHit findAnyLiteralSse2(const std::uint8_t* text, std::size_t size, std::size_t from,
                              const LiteralSet& set) {
  const std::size_t count = set.literals.size();
  std::array<std::uint8_t, kMaxLiterals> firsts, lasts;
  std::array<std::size_t, kMaxLiterals> spans;
  for (std::size_t k = 0; k < count; ++k) {
    firsts[k] = static_cast<std::uint8_t>(set.literals[k].front());
    lasts[k] = static_cast<std::uint8_t>(set.literals[k].back());
    spans[k] = set.literals[k].size() - 1;
  }
  std::size_t at = from;
  // Blocks only where every literal fits; the rest goes byte by byte.
  if (size >= set.longest) {
    const std::size_t lastStart = size - set.longest;
    for (; at + 15 <= lastStart; at += 16) {
      const __m128i heads = load16(text + at);
      __m128i agree = _mm_setzero_si128();
      for (std::size_t k = 0; k < count; ++k) {
        const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(heads, splat16(firsts[k])),
                                           _mm_cmpeq_epi8(load16(text + at + spans[k]), splat16(lasts[k])));
        agree = _mm_or_si128(agree, both);
      }
      const std::uint32_t candidates = mask16(agree);
      if (candidates == 0) continue;
      const LiteralHit hit = firstLiteralAmong(text, size, at, candidates, set);
      if (hit.offset != npos) return hit;
    }
  }
  return findAnyLiteralByBytes(text, size, at, set);
}

// ---- AVX2

#define RAK_AVX2 gnu::target("avx2")

[[RAK_AVX2]] __m256i load32(const std::uint8_t* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}
[[RAK_AVX2]] __m256i splat32(std::uint8_t b) { return _mm256_set1_epi8(static_cast<char>(b)); }
[[RAK_AVX2]] std::uint32_t mask32(__m256i flags) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(flags));
}

[[RAK_AVX2]] std::size_t findNeedleAvx2(const std::uint8_t* text, std::size_t size,
                                        std::size_t from, const EdgeNeedle& needle) {
  const std::size_t lastStart = size - needle.size;
  const std::size_t span = needle.size - 1;
  const __m256i first = splat32(needle.first), firstFold = splat32(needle.firstFold);
  const __m256i last = splat32(needle.last), lastFold = splat32(needle.lastFold);
  std::size_t at = from;
  for (; at + 31 <= lastStart; at += 32) {
    const __m256i heads = _mm256_or_si256(load32(text + at), firstFold);
    const __m256i tails = _mm256_or_si256(load32(text + at + span), lastFold);
    const std::uint32_t candidates =
        mask32(_mm256_and_si256(_mm256_cmpeq_epi8(heads, first), _mm256_cmpeq_epi8(tails, last)));
    if (candidates == 0) continue;
    const std::size_t found = firstNeedleAmong(text, at, candidates, needle);
    if (found != npos) return found;
  }
  return findNeedleSse2(text, size, at, needle);
}

[[RAK_AVX2]] __m256i oneOf32(__m256i bytes, __m256i a, __m256i b, __m256i c) {
  return _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(bytes, a), _mm256_cmpeq_epi8(bytes, b)),
                         _mm256_cmpeq_epi8(bytes, c));
}

[[RAK_AVX2]] std::size_t findByteOfAvx2(const std::uint8_t* text, std::size_t from,
                                        std::size_t end, const std::uint8_t few[3],
                                        bool outside) {
  const __m256i a = splat32(few[0]), b = splat32(few[1]), c = splat32(few[2]);
  const std::uint64_t flip = outside ? ~std::uint64_t{0} : 0;
  std::size_t at = from;
  // One block first: the next CR or LF of a text line is often within it.
  if (at + 32 <= end) {
    const std::uint32_t hits = mask32(oneOf32(load32(text + at), a, b, c)) ^ static_cast<std::uint32_t>(flip);
    if (hits != 0) return at + static_cast<std::size_t>(std::countr_zero(hits));
    at += 32;
  }
  // Then two blocks a step: long runs (a downloaded body without CR or LF)
  // are where the time goes.
  for (; at + 64 <= end; at += 64) {
    const std::uint64_t low = mask32(oneOf32(load32(text + at), a, b, c));
    const std::uint64_t high = mask32(oneOf32(load32(text + at + 32), a, b, c));
    const std::uint64_t hits = (low | (high << 32)) ^ flip;
    if (hits != 0) return at + static_cast<std::size_t>(std::countr_zero(hits));
  }
  return findByteOfSse2(text, at, end, few, outside);
}

// `Count` literals, or with Count 0 as many as the set holds: with the count
// fixed, the loop over the literals unrolls and their broadcast bytes stay in
// registers from block to block.
template <std::size_t Count>
[[RAK_AVX2]] LiteralHit findLiteralsAvx2(const std::uint8_t* text, std::size_t size,
                                         std::size_t from, const LiteralSet& set) {
  const std::size_t count = Count == 0 ? set.literals.size() : Count;
  std::array<std::uint8_t, kMaxLiterals> firsts, lasts;
  std::array<std::size_t, kMaxLiterals> spans;
  for (std::size_t k = 0; k < count; ++k) {
    firsts[k] = static_cast<std::uint8_t>(set.literals[k].front());
    lasts[k] = static_cast<std::uint8_t>(set.literals[k].back());
    spans[k] = set.literals[k].size() - 1;
  }
  std::size_t at = from;
  if (size >= set.longest) {
    const std::size_t lastStart = size - set.longest;
    for (; at + 31 <= lastStart; at += 32) {
      const __m256i heads = load32(text + at);
      __m256i agree = _mm256_setzero_si256();
      for (std::size_t k = 0; k < count; ++k) {
        const __m256i both =
            _mm256_and_si256(_mm256_cmpeq_epi8(heads, splat32(firsts[k])),
                             _mm256_cmpeq_epi8(load32(text + at + spans[k]), splat32(lasts[k])));
        agree = _mm256_or_si256(agree, both);
      }
      const std::uint32_t candidates = mask32(agree);
      if (candidates == 0) continue;
      const LiteralHit hit = firstLiteralAmong(text, size, at, candidates, set);
      if (hit.offset != npos) return hit;
    }
  }
  return findAnyLiteralSse2(text, size, at, set);
}

[[RAK_AVX2]] LiteralHit findAnyLiteralAvx2(const std::uint8_t* text, std::size_t size,
                                           std::size_t from, const LiteralSet& set) {
  switch (set.literals.size()) {
    case 1: return findLiteralsAvx2<1>(text, size, from, set);
    case 2: return findLiteralsAvx2<2>(text, size, from, set);
    case 3: return findLiteralsAvx2<3>(text, size, from, set);
    case 4: return findLiteralsAvx2<4>(text, size, from, set);
    case 5: return findLiteralsAvx2<5>(text, size, from, set);
    default: return findLiteralsAvx2<0>(text, size, from, set);
  }
}

#undef RAK_AVX2

constexpr std::array<ScanKernels, 3> kAllKernels = {{
    kByteKernels,
    {"sse2", findNeedleSse2, findByteOfSse2, findAnyLiteralSse2},
    {"avx2", findNeedleAvx2, findByteOfAvx2, findAnyLiteralAvx2},
}};

bool cpuHasAvx2() {
  __builtin_cpu_init();  // may run before the library's own start-up code
  return __builtin_cpu_supports("avx2") != 0;
}

}  // namespace

std::span<const ScanKernels> availableScanKernels() {
  static const std::size_t usable = cpuHasAvx2() ? 3 : 2;
  return {kAllKernels.data(), usable};
}

const ScanKernels& scanKernels() {
  static const ScanKernels& fastest = availableScanKernels().back();
  return fastest;
}

}  // namespace rak::patterns

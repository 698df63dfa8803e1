// The key scan's loops on x86-64, with SSE2 (every x86-64 CPU has it) or
// with AVX2 where the CPU has it, chosen once. The search for "=" takes 64
// bytes a step (AVX2: two steps at once); a step with no "=" costs a few
// instructions, and each "=" is then tested by the byte before it, inline,
// so a text dense in "=" costs no call for each.
#include <immintrin.h>

#include <atomic>
#include <bit>

#include "run/record_keys_scan.h"

namespace rak::run {
namespace {

constexpr std::size_t kStep = kKeyScanStep;

// The first "=" among the flagged offsets of the step at `at` that the
// byte before it names, or kStep.
std::size_t firstKeyAmong(const char* bytes, std::size_t at, std::uint64_t equals,
                          const KeyBefore& before) {
  for (; equals != 0; equals &= equals - 1) {
    const std::size_t offset = at + static_cast<std::size_t>(std::countr_zero(equals));
    if (before[static_cast<std::uint8_t>(bytes[offset - 1])] != 0) return offset - at;
  }
  return kStep;
}

std::size_t nextKeyEqualsByBytes(const char* bytes, std::size_t from, std::size_t end,
                                 const KeyBefore& before) {
  for (; from < end; ++from) {
    if (bytes[from] == '=' && before[static_cast<std::uint8_t>(bytes[from - 1])] != 0) return from;
  }
  return end;
}

std::uint64_t equalsSse2(const char* at) {
  const __m128i equals = _mm_set1_epi8('=');
  std::uint64_t flags = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part));
    const auto mask = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, equals)));
    flags |= std::uint64_t{mask} << (16 * part);
  }
  return flags;
}

std::size_t nextKeyEqualsSse2(const char* bytes, std::size_t from, std::size_t end,
                              const KeyBefore& before) {
  for (; from + kStep <= end; from += kStep) {
    const std::uint64_t equals = equalsSse2(bytes + from);
    if (equals == 0) continue;
    const std::size_t found = firstKeyAmong(bytes, from, equals, before);
    if (found != kStep) return from + found;
  }
  return nextKeyEqualsByBytes(bytes, from, end, before);
}

// The "=" of 32 bytes, as flags.
[[gnu::target("avx2")]] __m256i equalsAvx2(const char* at) {
  return _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)),
                           _mm256_set1_epi8('='));
}

[[gnu::target("avx2")]] std::uint64_t flagsAvx2(__m256i low, __m256i high) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
         std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
}

// Four steps at a time, then two, each with one test for all: most
// stretches of most texts hold no "=". (The vectors are named one by one,
// so that they stay in registers.)
[[gnu::target("avx2")]] std::size_t nextKeyEqualsAvx2(const char* bytes, std::size_t from,
                                                      std::size_t end, const KeyBefore& before) {
  for (; from + 4 * kStep <= end; from += 4 * kStep) {
    const char* const at = bytes + from;
    const __m256i a = equalsAvx2(at), b = equalsAvx2(at + 32);
    const __m256i c = equalsAvx2(at + 64), d = equalsAvx2(at + 96);
    const __m256i e = equalsAvx2(at + 128), f = equalsAvx2(at + 160);
    const __m256i g = equalsAvx2(at + 192), h = equalsAvx2(at + 224);
    const __m256i any =
        _mm256_or_si256(_mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d)),
                        _mm256_or_si256(_mm256_or_si256(e, f), _mm256_or_si256(g, h)));
    if (_mm256_testz_si256(any, any)) continue;
    std::size_t found = firstKeyAmong(bytes, from, flagsAvx2(a, b), before);
    if (found != kStep) return from + found;
    found = firstKeyAmong(bytes, from + kStep, flagsAvx2(c, d), before);
    if (found != kStep) return from + kStep + found;
    found = firstKeyAmong(bytes, from + 2 * kStep, flagsAvx2(e, f), before);
    if (found != kStep) return from + 2 * kStep + found;
    found = firstKeyAmong(bytes, from + 3 * kStep, flagsAvx2(g, h), before);
    if (found != kStep) return from + 3 * kStep + found;
  }
  for (; from + 2 * kStep <= end; from += 2 * kStep) {
    const __m256i a = equalsAvx2(bytes + from), b = equalsAvx2(bytes + from + 32);
    const __m256i c = equalsAvx2(bytes + from + 64), d = equalsAvx2(bytes + from + 96);
    const __m256i any = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
    if (_mm256_testz_si256(any, any)) continue;
    std::size_t found = firstKeyAmong(bytes, from, flagsAvx2(a, b), before);
    if (found != kStep) return from + found;
    found = firstKeyAmong(bytes, from + kStep, flagsAvx2(c, d), before);
    if (found != kStep) return from + kStep + found;
  }
  for (; from + kStep <= end; from += kStep) {
    const __m256i a = equalsAvx2(bytes + from), b = equalsAvx2(bytes + from + 32);
    const std::size_t found = firstKeyAmong(bytes, from, flagsAvx2(a, b), before);
    if (found != kStep) return from + found;
  }
  if (from == end || end < kStep) return nextKeyEqualsByBytes(bytes, from, end, before);
  // The last bytes: one step that ends at the end, its offsets before
  // `from` left out (they were looked at, or lie before what is asked).
  const std::size_t at = end - kStep;
  const std::uint64_t flags = flagsAvx2(equalsAvx2(bytes + at), equalsAvx2(bytes + at + 32)) &
                              (~std::uint64_t{0} << (from - at));
  const std::size_t found = firstKeyAmong(bytes, at, flags, before);
  return found != kStep ? at + found : end;
}

// ---- the end of a value: the first CR, LF or NUL

std::size_t nextStopByBytes(const char* bytes, std::size_t from, std::size_t end) {
  for (; from < end; ++from) {
    const char byte = bytes[from];
    if (byte == '\r' || byte == '\n' || byte == '\0') return from;
  }
  return end;
}

std::size_t nextStopSse2(const char* bytes, std::size_t from, std::size_t end) {
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), nul = _mm_setzero_si128();
  for (; from + 16 <= end; from += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + from));
    const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)),
                                       _mm_cmpeq_epi8(block, nul));
    const auto flags = static_cast<std::uint32_t>(_mm_movemask_epi8(stops));
    if (flags != 0) return from + static_cast<std::size_t>(std::countr_zero(flags));
  }
  return nextStopByBytes(bytes, from, end);
}

[[gnu::target("avx2")]] std::uint32_t stopsAvx2(const char* at) {
  const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i stops = _mm256_or_si256(
      _mm256_or_si256(_mm256_cmpeq_epi8(block, _mm256_set1_epi8('\r')),
                      _mm256_cmpeq_epi8(block, _mm256_set1_epi8('\n'))),
      _mm256_cmpeq_epi8(block, _mm256_setzero_si256()));
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(stops));
}

// Values are mostly short: 32 bytes a step, and the last bytes in one step
// that ends at the end.
[[gnu::target("avx2")]] std::size_t nextStopAvx2(const char* bytes, std::size_t from,
                                                 std::size_t end) {
  for (; from + 32 <= end; from += 32) {
    const std::uint32_t flags = stopsAvx2(bytes + from);
    if (flags != 0) return from + static_cast<std::size_t>(std::countr_zero(flags));
  }
  if (from == end || end < 32) return nextStopByBytes(bytes, from, end);
  const std::size_t at = end - 32;
  const std::uint32_t flags = stopsAvx2(bytes + at) & (~std::uint32_t{0} << (from - at));
  return flags != 0 ? at + static_cast<std::size_t>(std::countr_zero(flags)) : end;
}

constexpr KeyScanLoop kLoops[] = {{"sse2", nextKeyEqualsSse2, nextStopSse2},
                                  {"avx2", nextKeyEqualsAvx2, nextStopAvx2}};

std::span<const KeyScanLoop> loopsOfThisCpu() {
  return {kLoops, __builtin_cpu_supports("avx2") != 0 ? 2u : 1u};
}

// The loops chosen, once: a search then costs one load and one jump more
// than its loop (a function-local static would test its guard and save
// registers around the first use on every call, some 20 instructions, and
// a record's scan makes about ten calls). Relaxed is enough: every thread
// that chooses chooses the same.
std::atomic<const KeyScanLoop*> chosenLoop{nullptr};

[[gnu::noinline]] const KeyScanLoop& chooseLoop() {
  const KeyScanLoop* const fastest = &loopsOfThisCpu().back();
  chosenLoop.store(fastest, std::memory_order_relaxed);
  return *fastest;
}

const KeyScanLoop& fastestLoop() {
  const KeyScanLoop* const chosen = chosenLoop.load(std::memory_order_relaxed);
  return chosen != nullptr ? *chosen : chooseLoop();
}

}  // namespace

std::size_t nextKeyEquals(const char* bytes, std::size_t from, std::size_t end,
                          const KeyBefore& before) {
  return fastestLoop().next(bytes, from, end, before);
}

std::size_t nextStopByte(const char* bytes, std::size_t from, std::size_t end) {
  return fastestLoop().nextStop(bytes, from, end);
}

std::span<const KeyScanLoop> availableKeyScanLoops() { return loopsOfThisCpu(); }

}  // namespace rak::run

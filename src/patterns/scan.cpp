// The engine's byte scans: literal prefixes and runs of class members, over
// the loops of vector_scan.h. Here are the plain byte loops too, and the
// checks of the candidates the vector loops find, which every implementation
// shares (those of the literal sets are in literal_set.cpp).
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "patterns/byteset.h"
#include "patterns/scan.h"
#include "patterns/vector_scan.h"

namespace rak::patterns {
namespace {

bool isLowerLetter(std::uint8_t b) { return b >= 'a' && b <= 'z'; }

bool edgesAgree(const std::uint8_t* text, std::size_t at, const EdgeNeedle& needle) {
  return (text[at] | needle.firstFold) == needle.first &&
         (text[at + needle.size - 1] | needle.lastFold) == needle.last;
}

bool needleAt(const std::uint8_t* text, std::size_t at, const EdgeNeedle& needle) {
  if (!needle.folded) return std::memcmp(text + at, needle.bytes, needle.size) == 0;
  for (std::size_t k = 0; k < needle.size; ++k)
    if (foldAscii(text[at + k]) != needle.bytes[k]) return false;
  return true;
}

bool oneOf(std::uint8_t b, const std::uint8_t few[3]) {
  return b == few[0] || b == few[1] || b == few[2];
}

}  // namespace

// ---- the plain byte loops and the candidate checks

EdgeNeedle makeEdgeNeedle(std::string_view needle, bool folded) {
  EdgeNeedle edges;
  edges.bytes = bytesOf(needle);
  edges.size = needle.size();
  edges.folded = folded;
  edges.first = edges.bytes[0];
  edges.last = edges.bytes[needle.size() - 1];
  // x | 0x20 is the lower-case letter for that letter's two cases only.
  edges.firstFold = folded && isLowerLetter(edges.first) ? 0x20 : 0;
  edges.lastFold = folded && isLowerLetter(edges.last) ? 0x20 : 0;
  return edges;
}

std::size_t findNeedleByBytes(const std::uint8_t* text, std::size_t size, std::size_t from,
                              const EdgeNeedle& needle) {
  for (std::size_t at = from; at + needle.size <= size; ++at)
    if (edgesAgree(text, at, needle) && needleAt(text, at, needle)) return at;
  return std::string_view::npos;
}

std::size_t findByteOfByBytes(const std::uint8_t* text, std::size_t from, std::size_t end,
                              const std::uint8_t few[3], bool outside) {
  std::size_t at = from;
  while (at < end && oneOf(text[at], few) == outside) ++at;
  return at;
}

std::size_t firstNeedleAmong(const std::uint8_t* text, std::size_t block,
                             std::uint32_t candidates, const EdgeNeedle& needle) {
  for (; candidates != 0; candidates &= candidates - 1) {
    std::size_t at = block + static_cast<std::size_t>(std::countr_zero(candidates));
    if (needleAt(text, at, needle)) return at;
  }
  return std::string_view::npos;
}

// ---- the engine's scans

RunScanner makeRunScanner(const ByteSet& set) {
  RunScanner scanner;
  for (unsigned b = 0; b < 256; ++b) scanner.member[b] = set.has(static_cast<std::uint8_t>(b));
  const int members = set.count();
  ByteSet few = set;
  if (members == 256) {
    scanner.mode = RunScanner::Mode::Everything;
    return scanner;
  }
  if (members >= 253) {
    scanner.mode = RunScanner::Mode::UntilStop;
    few.invert();
  } else if (members >= 1 && members <= 3) {
    scanner.mode = RunScanner::Mode::WhileMember;
  } else {
    return scanner;
  }
  scanner.findByteOf = scanKernels().findByteOf;
  const std::uint8_t lowest = few.first();
  for (std::uint8_t& slot : scanner.few) {
    slot = few.empty() ? lowest : few.first();
    few.remove(slot);
  }
  return scanner;
}

std::size_t findLiteral(std::string_view text, std::size_t from, std::string_view needle) {
  const std::size_t size = needle.size();
  if (from > text.size() || text.size() - from < size) return std::string_view::npos;
  if (size == 1) {
    const void* hit = std::memchr(text.data() + from, needle[0], text.size() - from);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data())
               : std::string_view::npos;
  }
  // The candidate check compares up to the needle's length, so long needles
  // go to a search that is linear whatever the text and the needle: glibc's
  // memmem (the two-way algorithm, and faster than ours), elsewhere ours,
  // since neither other C libraries' memmem nor std::string_view::find
  // promises linear time.
  if (size <= kFilteredNeedleLimit)
    return scanKernels().findNeedle(bytesOf(text), text.size(), from, makeEdgeNeedle(needle, false));
#if defined(__GLIBC__)
  const void* hit = ::memmem(text.data() + from, text.size() - from, needle.data(), size);
  return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data())
             : std::string_view::npos;
#else
  return findLongLiteral(text, from, needle);
#endif
}

// Knuth, Morris and Pratt's search: after a mismatch the needle moves on by
// what its own borders allow and the text is never read backwards, so the
// comparisons stay within twice the text's length; while nothing of the
// needle is matched, memchr skips to its first byte. The table costs the
// needle's length, as checking one candidate would.
std::size_t findLongLiteral(std::string_view text, std::size_t from, std::string_view needle) {
  // border[k]: the length of the longest proper prefix of needle[0..k] that
  // is also its suffix.
  std::vector<std::size_t> border(needle.size(), 0);
  for (std::size_t k = 1, length = 0; k < needle.size(); ++k) {
    while (length > 0 && needle[k] != needle[length]) length = border[length - 1];
    if (needle[k] == needle[length]) ++length;
    border[k] = length;
  }
  std::size_t matched = 0;
  for (std::size_t at = from; at < text.size(); ++at) {
    if (matched == 0) {
      const void* hit = std::memchr(text.data() + at, needle[0], text.size() - at);
      if (hit == nullptr) return std::string_view::npos;
      at = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    }
    while (matched > 0 && text[at] != needle[matched]) matched = border[matched - 1];
    if (text[at] == needle[matched]) ++matched;
    if (matched == needle.size()) return at + 1 - needle.size();
  }
  return std::string_view::npos;
}

std::size_t findFoldedLiteral(std::string_view text, std::size_t from, std::string_view needle) {
  if (from > text.size() || text.size() - from < needle.size()) return std::string_view::npos;
  return scanKernels().findNeedle(bytesOf(text), text.size(), from, makeEdgeNeedle(needle, true));
}

}  // namespace rak::patterns

// Where matches can start, and the byte scans that find those places fast:
// a literal prefix through memchr or a first-and-last-byte filter, a class of first bytes or a run of
// class members through a table loop, or word at a time when the class
// leaves out at most three bytes (as "[^\r\n]" does: CR, LF and NUL).
#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "patterns/prog.h"

namespace rak::patterns {
namespace {

const Node& nodeAt(const SyntaxTree& tree, int index) {
  return tree.nodes[static_cast<std::size_t>(index)];
}

bool startsAnchored(const SyntaxTree& tree, int index) {
  const Node& node = nodeAt(tree, index);
  switch (node.kind) {
    case NodeKind::TextStart: return true;
    case NodeKind::Group: return startsAnchored(tree, node.children.front());
    case NodeKind::Concat: return startsAnchored(tree, node.children.front());
    case NodeKind::Repeat:
      return node.min > 0 && startsAnchored(tree, node.children.front());
    case NodeKind::Alternate:
      for (int child : node.children)
        if (!startsAnchored(tree, child)) return false;
      return true;
    default: return false;
  }
}

struct FirstBytes {
  ByteSet set;
  bool nullable = false;
  bool unknown = false;  // a back-reference may begin with any byte
};

FirstBytes firstBytesOf(const SyntaxTree& tree, int index) {
  const Node& node = nodeAt(tree, index);
  FirstBytes result;
  switch (node.kind) {
    case NodeKind::Bytes: result.set = node.set; return result;
    case NodeKind::BackRef: result.unknown = true; return result;
    case NodeKind::Group: return firstBytesOf(tree, node.children.front());
    case NodeKind::Repeat:
      if (node.max == 0) {
        result.nullable = true;
        return result;
      }
      result = firstBytesOf(tree, node.children.front());
      if (node.min == 0) result.nullable = true;
      return result;
    case NodeKind::Concat:
      result.nullable = true;
      for (int child : node.children) {
        FirstBytes part = firstBytesOf(tree, child);
        result.set.addSet(part.set);
        result.unknown = result.unknown || part.unknown;
        if (!part.nullable) {
          result.nullable = false;
          break;
        }
      }
      return result;
    case NodeKind::Alternate:
      for (int child : node.children) {
        FirstBytes part = firstBytesOf(tree, child);
        result.set.addSet(part.set);
        result.unknown = result.unknown || part.unknown;
        result.nullable = result.nullable || part.nullable;
      }
      return result;
    default:  // the empty text and the zero-width tests
      result.nullable = true;
      return result;
  }
}

// Appends the bytes every match of the node begins with; false once the
// node may go on with something other than fixed bytes.
bool collectPrefix(const SyntaxTree& tree, int index, std::string& prefix) {
  const Node& node = nodeAt(tree, index);
  switch (node.kind) {
    case NodeKind::Bytes:
      if (!node.set.isSingle()) return false;
      prefix.push_back(static_cast<char>(node.set.first()));
      return true;
    case NodeKind::Empty:
    case NodeKind::TextStart:
    case NodeKind::TextEnd:
    case NodeKind::LineStart:
    case NodeKind::LineEnd:
    case NodeKind::WordBoundary:
    case NodeKind::NotWordBoundary: return true;
    case NodeKind::Group: return collectPrefix(tree, node.children.front(), prefix);
    case NodeKind::Concat:
      for (int child : node.children)
        if (!collectPrefix(tree, child, prefix)) return false;
      return true;
    case NodeKind::Repeat:
      if (node.min > 0) collectPrefix(tree, node.children.front(), prefix);
      return false;
    default: return false;
  }
}

void keepLonger(std::string& best, const std::string& candidate) {
  if (candidate.size() > best.size()) best = candidate;
}

// The longest string of fixed bytes that every match of the node contains,
// kept in `best` when longer than what it holds.
void collectRequired(const SyntaxTree& tree, int index, std::string& best) {
  const Node& node = nodeAt(tree, index);
  switch (node.kind) {
    case NodeKind::Bytes:
      if (best.empty() && node.set.isSingle()) best.push_back(static_cast<char>(node.set.first()));
      return;
    case NodeKind::Group: collectRequired(tree, node.children.front(), best); return;
    case NodeKind::Repeat:
      if (node.min > 0) collectRequired(tree, node.children.front(), best);
      return;
    case NodeKind::Concat: {
      // Single bytes in a row, with zero-width tests between them at most,
      // stand next to each other in every match.
      std::string run;
      for (int child : node.children) {
        const Node& part = nodeAt(tree, child);
        if (part.kind == NodeKind::Bytes && part.set.isSingle()) {
          run.push_back(static_cast<char>(part.set.first()));
          continue;
        }
        bool zeroWidth = part.kind == NodeKind::Empty || part.kind == NodeKind::TextStart ||
                         part.kind == NodeKind::TextEnd || part.kind == NodeKind::LineStart ||
                         part.kind == NodeKind::LineEnd || part.kind == NodeKind::WordBoundary ||
                         part.kind == NodeKind::NotWordBoundary;
        if (zeroWidth) continue;
        keepLonger(best, run);
        run.clear();
        collectRequired(tree, child, best);
      }
      keepLonger(best, run);
      return;
    }
    default: return;  // alternatives share no single string; the rest are zero-width
  }
}

std::uint64_t broadcast(std::uint8_t b) { return 0x0101010101010101ULL * b; }
// The top bit of every zero byte of v set (and maybe of bytes above the
// lowest zero byte: only the lowest flag is to be trusted).
std::uint64_t zeroBytes(std::uint64_t v) {
  return (v - 0x0101010101010101ULL) & ~v & 0x8080808080808080ULL;
}

}  // namespace

void planStarts(const SyntaxTree& tree, Program& prog) {
  prog.anchoredStart = startsAnchored(tree, tree.root);
  prog.prefix.clear();
  collectPrefix(tree, tree.root, prog.prefix);
  FirstBytes first = firstBytesOf(tree, tree.root);
  prog.hasFirstBytes = !first.nullable && !first.unknown;
  prog.firstBytes = first.set;
  prog.singleFirstByte = first.set.isSingle();
  // The scan over bytes that cannot start a match serves only when neither a
  // prefix nor a single first byte leads the search (see nextCandidate).
  if (prog.prefix.empty() && prog.hasFirstBytes && !prog.singleFirstByte) {
    ByteSet others = first.set;
    others.invert();
    prog.notFirstBytes = makeRunScanner(others);
  }
}

void planRequired(const SyntaxTree& tree, Program& prog) {
  prog.required.clear();
  collectRequired(tree, tree.root, prog.required);
  // The search for the prefix already finds out when it is missing.
  if (prog.prefix.find(prog.required) != std::string::npos) prog.required.clear();
}

std::size_t findLiteral(std::string_view text, std::size_t from, std::string_view needle) {
  const std::size_t size = needle.size();
  if (from > text.size() || text.size() - from < size) return std::string_view::npos;
  if (size == 1) {
    const void* hit = std::memchr(text.data() + from, needle[0], text.size() - from);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data())
               : std::string_view::npos;
  }
  std::size_t start = from;
#if defined(__SSE2__)
  // Sixteen start offsets at a time: an offset is a candidate when the
  // needle's first and its last byte both stand where they must. In most
  // texts candidates are rare, and each costs one memcmp of the bytes
  // between. The needle's length bounds that memcmp, so long needles go to
  // the library's search below, which is linear whatever the text.
  if (size <= kFilteredNeedleLimit) {
    const char* bytes = text.data();
    const std::size_t lastStart = text.size() - size;
    const __m128i first = _mm_set1_epi8(needle.front());
    const __m128i last = _mm_set1_epi8(needle.back());
    for (; start + 15 <= lastStart; start += 16) {
      const __m128i atFirst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + start));
      const __m128i atLast =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + start + size - 1));
      auto candidates = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_and_si128(_mm_cmpeq_epi8(atFirst, first), _mm_cmpeq_epi8(atLast, last))));
      while (candidates != 0) {
        const std::size_t at = start + static_cast<std::size_t>(std::countr_zero(candidates));
        if (std::memcmp(bytes + at + 1, needle.data() + 1, size - 2) == 0) return at;
        candidates &= candidates - 1;
      }
    }
  }
#endif
#if defined(__GLIBC__)
  const void* hit = ::memmem(text.data() + start, text.size() - start, needle.data(), size);
  return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data())
             : std::string_view::npos;
#else
  return text.find(needle, start);
#endif
}

bool holdsRequired(const Program& prog, std::string_view text, std::size_t from) {
  const std::string& required = prog.required;
  if (required.empty()) return true;
  if (from > text.size() || text.size() - from < required.size()) return false;
  return findLiteral(text, from, required) != std::string_view::npos;
}

RunScanner makeRunScanner(const ByteSet& set) {
  RunScanner scanner;
  const int count = 256 - set.count();
  if (count > 3) {
    for (unsigned b = 0; b < 256; ++b) scanner.member[b] = set.has(static_cast<std::uint8_t>(b));
    scanner.stopCount = -1;
    return scanner;
  }
  // Few stop bytes: scanRun looks for them word at a time and never reads
  // the member table, so it is left unfilled.
  ByteSet stops = set;
  stops.invert();
  scanner.stopCount = count;
  for (int k = 0; k < count; ++k) {
    scanner.stop[k] = stops.first();
    stops.remove(scanner.stop[k]);
  }
  for (int k = count; k < 3; ++k) scanner.stop[k] = scanner.stop[0];
  return scanner;
}

std::size_t scanRun(const RunScanner& scanner, std::string_view text, std::size_t pos,
                    std::size_t limit) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t end = pos + std::min(limit, text.size() - pos);
  std::size_t i = pos;
  if (scanner.stopCount == 0) return end - pos;
  if (scanner.stopCount > 0) {
    const std::uint8_t s0 = scanner.stop[0], s1 = scanner.stop[1], s2 = scanner.stop[2];
    const std::uint64_t m0 = broadcast(s0), m1 = broadcast(s1), m2 = broadcast(s2);
    if constexpr (std::endian::native == std::endian::little) {
      // The lowest flagged byte of a word is exact: the first stop byte.
      while (i + 8 <= end) {
        std::uint64_t v;
        std::memcpy(&v, bytes + i, 8);
        std::uint64_t flags = zeroBytes(v ^ m0) | zeroBytes(v ^ m1) | zeroBytes(v ^ m2);
        if (flags) return i + static_cast<std::size_t>(std::countr_zero(flags) / 8) - pos;
        i += 8;
      }
    }
    while (i < end && bytes[i] != s0 && bytes[i] != s1 && bytes[i] != s2) ++i;
    return i - pos;
  }
  const auto& member = scanner.member;
  while (i + 4 <= end && member[bytes[i]] && member[bytes[i + 1]] && member[bytes[i + 2]] &&
         member[bytes[i + 3]])
    i += 4;
  while (i < end && member[bytes[i]]) ++i;
  return i - pos;
}

std::size_t nextCandidate(const Program& prog, std::string_view text, std::size_t pos) {
  if (pos > text.size()) return std::string_view::npos;
  bool needsByte = !prog.prefix.empty() || prog.hasFirstBytes;
  if (pos == text.size()) return needsByte ? std::string_view::npos : pos;
  if (!prog.prefix.empty()) {
    return findLiteral(text, pos, prog.prefix);
  }
  if (prog.hasFirstBytes) {
    if (prog.singleFirstByte) {
      const void* hit =
          std::memchr(text.data() + pos, prog.firstBytes.first(), text.size() - pos);
      return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data())
                 : std::string_view::npos;
    }
    std::size_t at = pos + scanRun(prog.notFirstBytes, text, pos, text.size() - pos);
    return at < text.size() ? at : std::string_view::npos;
  }
  return pos;
}

}  // namespace rak::patterns

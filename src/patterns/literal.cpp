// What the syntax tree tells about where matches can start and what they
// must contain: a literal prefix (exact, or with letters in either case under
// "i"), the set of first bytes, bytes every match holds. The byte scans that
// use it are in scan.cpp.
#include <algorithm>
#include <cstring>

#include "patterns/prog.h"
#include "patterns/scan.h"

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

// A class of one ASCII letter in both its cases, as "i" makes of a letter.
bool isCasePair(const ByteSet& set) {
  const std::uint8_t lowest = set.first();
  return set.count() == 2 && lowest >= 'A' && lowest <= 'Z' && set.has(lowest + 32);
}

// Appends the bytes every match of the node begins with, a letter that may
// stand in either case as its lower case (and then sets `folded`); false once
// the node may go on with something other than such bytes.
bool collectPrefix(const SyntaxTree& tree, int index, std::string& prefix, bool& folded) {
  const Node& node = nodeAt(tree, index);
  switch (node.kind) {
    case NodeKind::Bytes:
      if (node.set.isSingle()) {
        prefix.push_back(static_cast<char>(node.set.first()));
        return true;
      }
      if (!isCasePair(node.set)) return false;
      prefix.push_back(static_cast<char>(node.set.first() + 32));
      folded = true;
      return true;
    case NodeKind::Empty:
    case NodeKind::TextStart:
    case NodeKind::TextEnd:
    case NodeKind::LineStart:
    case NodeKind::LineEnd:
    case NodeKind::WordBoundary:
    case NodeKind::NotWordBoundary: return true;
    case NodeKind::Group: return collectPrefix(tree, node.children.front(), prefix, folded);
    case NodeKind::Concat:
      for (int child : node.children)
        if (!collectPrefix(tree, child, prefix, folded)) return false;
      return true;
    case NodeKind::Repeat:
      if (node.min > 0) collectPrefix(tree, node.children.front(), prefix, folded);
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

}  // namespace

void planStarts(const SyntaxTree& tree, Program& prog) {
  prog.anchoredStart = startsAnchored(tree, tree.root);
  prog.prefix.clear();
  prog.prefixIgnoresCase = false;
  collectPrefix(tree, tree.root, prog.prefix, prog.prefixIgnoresCase);
  // A case-blind search wants every letter in lower case. A letter that must
  // stand in one case ("A[bB]") then lets its other case through too, which
  // the matcher, trying each candidate, turns down.
  if (prog.prefixIgnoresCase)
    for (char& byte : prog.prefix) byte = static_cast<char>(foldAscii(static_cast<std::uint8_t>(byte)));
  // A case-blind candidate check costs up to the prefix's length; a shorter
  // prefix still holds for every match.
  if (prog.prefixIgnoresCase && prog.prefix.size() > kFilteredNeedleLimit)
    prog.prefix.resize(kFilteredNeedleLimit);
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

bool holdsRequired(const Program& prog, std::string_view text, std::size_t from) {
  const std::string& required = prog.required;
  if (required.empty()) return true;
  if (from > text.size() || text.size() - from < required.size()) return false;
  return findLiteral(text, from, required) != std::string_view::npos;
}

std::size_t nextCandidate(const Program& prog, std::string_view text, std::size_t pos) {
  if (pos > text.size()) return std::string_view::npos;
  bool needsByte = !prog.prefix.empty() || prog.hasFirstBytes;
  if (pos == text.size()) return needsByte ? std::string_view::npos : pos;
  if (!prog.prefix.empty()) {
    return prog.prefixIgnoresCase ? findFoldedLiteral(text, pos, prog.prefix)
                                  : findLiteral(text, pos, prog.prefix);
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

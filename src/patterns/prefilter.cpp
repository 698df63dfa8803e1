// The start and required-bytes plans: a literal prefix (exact, or with
// letters in either case under "i"), the set of first bytes and the bytes
// every match holds, and the skips they allow. The byte scans the skips run
// are in scan.cpp.
#include "patterns/prefilter.h"

#include <algorithm>
#include <cstring>

#include "patterns/scan.h"

namespace rak::patterns {
namespace {

// What a node tells about the start of its matches.
struct StartFacts {
  bool anchored = false;  // every match starts at offset 0 ("^" without "m")
  ByteSet firstBytes;     // the bytes a match may begin with...
  bool nullable = false;  // ...unless it may be empty,
  bool unknown = false;   // or it begins with a back-reference (any byte)
};

StartFacts startFactsOf(const Node& node, const std::vector<StartFacts>& facts) {
  auto of = [&](int child) -> const StartFacts& { return facts[static_cast<std::size_t>(child)]; };
  StartFacts result;
  switch (node.kind) {
    case NodeKind::Bytes: result.firstBytes = node.set; return result;
    case NodeKind::BackRef: result.unknown = true; return result;
    case NodeKind::Assert:
      result.anchored = node.assertion == AssertKind::TextStart;
      result.nullable = true;
      return result;
    case NodeKind::Empty: result.nullable = true; return result;
    case NodeKind::Group: return of(node.children.front());
    case NodeKind::Repeat:
      if (node.max == 0) {
        result.nullable = true;
        return result;
      }
      result = of(node.children.front());
      if (node.min == 0) {
        result.anchored = false;
        result.nullable = true;
      }
      return result;
    case NodeKind::Concat:
      result.anchored = of(node.children.front()).anchored;
      result.nullable = true;
      for (int child : node.children) {
        const StartFacts& part = of(child);
        result.firstBytes.addSet(part.firstBytes);
        result.unknown = result.unknown || part.unknown;
        if (!part.nullable) {
          result.nullable = false;
          break;
        }
      }
      return result;
    case NodeKind::Alternate:
      result.anchored = true;
      for (int child : node.children) {
        const StartFacts& part = of(child);
        result.anchored = result.anchored && part.anchored;
        result.firstBytes.addSet(part.firstBytes);
        result.unknown = result.unknown || part.unknown;
        result.nullable = result.nullable || part.nullable;
      }
      return result;
  }
  return result;
}

// The root's facts, found node by node in the order of the tree's array,
// which meets every node after its children.
StartFacts startFactsOf(const SyntaxTree& tree) {
  std::vector<StartFacts> facts;
  facts.reserve(tree.nodes.size());
  for (const Node& node : tree.nodes) facts.push_back(startFactsOf(node, facts));
  return facts[static_cast<std::size_t>(tree.root)];
}

// A class of one ASCII letter in both its cases, as "i" makes of a letter.
bool isCasePair(const ByteSet& set) {
  const std::uint8_t lowest = set.first();
  return set.count() == 2 && lowest >= 'A' && lowest <= 'Z' && set.has(lowest + 32);
}

// Marks, on the stack of nodes still to walk, where a repetition's first
// copy ends: what follows it may begin differently.
constexpr int kPrefixEnds = -1;

// Appends the bytes every match begins with, a letter that may stand in
// either case as its lower case (and then sets `folded`). The nodes are
// walked in the order their bytes stand, up to the first that may go on
// with something other than such bytes.
void collectPrefix(const SyntaxTree& tree, std::string& prefix, bool& folded) {
  std::vector<int> pending{tree.root};  // the next node to walk on top
  while (!pending.empty()) {
    const int index = pending.back();
    pending.pop_back();
    if (index == kPrefixEnds) return;
    const Node& node = nodeAt(tree, index);
    switch (node.kind) {
      case NodeKind::Bytes:
        if (node.set.isSingle()) {
          prefix.push_back(static_cast<char>(node.set.first()));
        } else if (isCasePair(node.set)) {
          prefix.push_back(static_cast<char>(node.set.first() + 32));
          folded = true;
        } else {
          return;
        }
        break;
      case NodeKind::Empty:
      case NodeKind::Assert: break;
      case NodeKind::Group: pending.push_back(node.children.front()); break;
      case NodeKind::Concat:
        pending.insert(pending.end(), node.children.rbegin(), node.children.rend());
        break;
      case NodeKind::Repeat:
        if (node.min == 0) return;
        pending.push_back(kPrefixEnds);
        pending.push_back(node.children.front());
        break;
      case NodeKind::Alternate:
      case NodeKind::BackRef: return;
    }
  }
}

void keepLonger(std::string& best, const std::string& candidate) {
  if (candidate.size() > best.size()) best = candidate;
}

// A sequence being walked for required bytes: the next child, and the
// single bytes in a row just before it.
struct ConcatWalk {
  const Node* node;
  std::size_t next = 0;
  std::string run;
};

// The longest string of fixed bytes that every match contains, kept in
// `best` when longer than what it holds: single bytes in a row, with
// zero-width tests between them at most, stand next to each other in every
// match. Alternatives share no single string, and a repetition that may run
// zero times guarantees nothing.
void collectRequired(const SyntaxTree& tree, std::string& best) {
  std::vector<ConcatWalk> open;  // the sequences being walked, innermost last
  int next = tree.root;          // a node to look into, or -1
  for (;;) {
    if (next >= 0) {
      const Node* node = &nodeAt(tree, next);
      while (node->kind == NodeKind::Group || (node->kind == NodeKind::Repeat && node->min > 0))
        node = &nodeAt(tree, node->children.front());
      if (node->kind == NodeKind::Bytes && best.empty() && node->set.isSingle())
        best.push_back(static_cast<char>(node->set.first()));
      if (node->kind == NodeKind::Concat) open.push_back({node, 0, {}});
      next = -1;
    }
    if (open.empty()) return;
    ConcatWalk& walk = open.back();
    const std::vector<int>& children = walk.node->children;
    while (walk.next < children.size() && next < 0) {
      const int child = children[walk.next++];
      const Node& part = nodeAt(tree, child);
      if (part.kind == NodeKind::Bytes && part.set.isSingle()) {
        walk.run.push_back(static_cast<char>(part.set.first()));
      } else if (!isZeroWidth(part)) {
        keepLonger(best, walk.run);
        walk.run.clear();
        next = child;
      }
    }
    if (next < 0) {
      keepLonger(best, walk.run);
      open.pop_back();
    }
  }
}

}  // namespace

void planStarts(const SyntaxTree& tree, Program& prog) {
  const StartFacts first = startFactsOf(tree);
  prog.anchoredStart = first.anchored;
  prog.prefix.clear();
  prog.prefixIgnoresCase = false;
  collectPrefix(tree, prog.prefix, prog.prefixIgnoresCase);
  // A case-blind search wants every letter in lower case. A letter that must
  // stand in one case ("A[bB]") then lets its other case through too, which
  // the matcher, trying each candidate, turns down.
  if (prog.prefixIgnoresCase)
    for (char& byte : prog.prefix) byte = static_cast<char>(foldAscii(static_cast<std::uint8_t>(byte)));
  // A case-blind candidate check costs up to the prefix's length; a shorter
  // prefix still holds for every match.
  if (prog.prefixIgnoresCase && prog.prefix.size() > kFilteredNeedleLimit)
    prog.prefix.resize(kFilteredNeedleLimit);
  prog.hasFirstBytes = !first.nullable && !first.unknown;
  prog.firstBytes = first.firstBytes;
  prog.singleFirstByte = first.firstBytes.isSingle();
  // The scan over bytes that cannot start a match serves only when neither a
  // prefix nor a single first byte leads the search (see nextCandidate).
  if (prog.prefix.empty() && prog.hasFirstBytes && !prog.singleFirstByte) {
    ByteSet others = first.firstBytes;
    others.invert();
    prog.notFirstBytes = makeRunScanner(others);
  }
}

void planRequired(const SyntaxTree& tree, Program& prog) {
  prog.required.clear();
  collectRequired(tree, prog.required);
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

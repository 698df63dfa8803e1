// Attribute strings and patterns into a syntax tree. The tree lives in one
// flat array of nodes that refer to each other by index, so that neither
// building nor dropping it recurses on the nesting depth, and every node
// stands after its children: a pass over the array in order meets each node
// once all of its children have been met.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "patterns/byteset.h"

namespace rak::patterns {

struct Attributes {
  bool global = false;
  bool ignoreCase = false;
  bool multiline = false;
};

// The zero-width tests, as the tree and the program both hold them.
enum class AssertKind : std::uint8_t {
  TextStart,        // "^" without "m": offset 0 only
  TextEnd,          // "$" without "m": the end of the text only
  LineStart,        // "^" with "m": offset 0 or right after an LF
  LineEnd,          // "$" with "m": the end or right before an LF
  WordBoundary,     // "\b"
  NotWordBoundary,  // "\B"
};

enum class NodeKind : std::uint8_t {
  Empty,            // matches the empty text
  Bytes,            // one byte out of `set`
  Assert,           // the zero-width test `assertion`
  BackRef,          // "\1" to "\9": `group`
  Group,            // capturing group `group` around children[0]
  Concat,           // children in sequence
  Alternate,        // children as alternatives, left to right
  Repeat,           // children[0], from `min` to `max` times
};

inline constexpr std::uint32_t kUnbounded = 0xFFFFFFFFu;

struct Node {
  NodeKind kind = NodeKind::Empty;
  AssertKind assertion = AssertKind::TextStart;
  bool greedy = true;
  int group = 0;
  std::uint32_t min = 0;
  std::uint32_t max = 0;
  ByteSet set;
  std::vector<int> children;
};

struct SyntaxTree {
  std::vector<Node> nodes;
  int root = 0;
  int groupCount = 0;
  bool hasBackRefs = false;
  // How many instructions the compiled program holds. The parser alone
  // counts them, to refuse a pattern too large before building its tree;
  // the compiler emits exactly this many and checks that it did.
  std::uint64_t programSize = 0;
};

inline const Node& nodeAt(const SyntaxTree& tree, int index) {
  return tree.nodes[static_cast<std::size_t>(index)];
}

// Nodes that match the empty text only: Empty and the zero-width tests.
inline bool isZeroWidth(const Node& node) {
  return node.kind == NodeKind::Empty || node.kind == NodeKind::Assert;
}

// Groups may nest this deep; deeper nesting is refused with a RegExpException.
inline constexpr int kMaxNesting = 1000;

// Instructions a program may hold; a larger pattern is refused.
inline constexpr std::size_t kMaxProgramSize = 200000;
// Capture slots the Pike VM may need at once (instructions that take a byte
// times slots per capture array); a pattern that could need more is refused.
inline constexpr std::size_t kMaxCaptureSlots = std::size_t{1} << 25;

// Raises RegExpException for a letter other than g, i, m or a letter given twice.
Attributes parseAttributes(std::string_view attributes);

// Raises RegExpException with the first fault of the pattern, left to right,
// and "pattern too large" for a pattern without fault whose program would
// pass kMaxProgramSize or kMaxCaptureSlots: the parser counts the program's
// instructions exactly as the compiler will emit them, so that a pattern of
// many megabytes is refused before a tree is built for it.
// The tree already says what the attributes mean: with "i" every ASCII
// letter stands for both its cases, and "^" and "$" are the text's or the
// line's bounds as "m" decides.
SyntaxTree parsePattern(std::string_view pattern, const Attributes& attributes);

}  // namespace rak::patterns

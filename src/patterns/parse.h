// Attribute strings and patterns into a syntax tree. The tree lives in one
// flat array of nodes that refer to each other by index, so that neither
// building nor dropping it recurses on the nesting depth.
#pragma once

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

enum class NodeKind : std::uint8_t {
  Empty,            // matches the empty text
  Bytes,            // one byte out of `set`
  TextStart,        // "^" without "m": offset 0 only
  TextEnd,          // "$" without "m": the end of the text only
  LineStart,        // "^" with "m": offset 0 or right after an LF
  LineEnd,          // "$" with "m": the end or right before an LF
  WordBoundary,     // "\b"
  NotWordBoundary,  // "\B"
  BackRef,          // "\1" to "\9": `group`
  Group,            // capturing group `group` around children[0]
  Concat,           // children in sequence
  Alternate,        // children as alternatives, left to right
  Repeat,           // children[0], from `min` to `max` times
};

inline constexpr std::uint32_t kUnbounded = 0xFFFFFFFFu;

struct Node {
  NodeKind kind = NodeKind::Empty;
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
};

// Groups may nest this deep; deeper nesting is refused with a RegExpException.
inline constexpr int kMaxNesting = 1000;

// Raises RegExpException for a letter other than g, i, m or a letter given twice.
Attributes parseAttributes(std::string_view attributes);

// Raises RegExpException with the first fault of the pattern, left to right.
// The tree already says what the attributes mean: with "i" every ASCII
// letter stands for both its cases, and "^" and "$" are the text's or the
// line's bounds as "m" decides.
SyntaxTree parsePattern(std::string_view pattern, const Attributes& attributes);

}  // namespace rak::patterns

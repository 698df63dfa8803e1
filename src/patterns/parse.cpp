// The parser: attributes first, then the pattern left to right; the first
// fault found is the one reported. Open groups are kept on an explicit stack
// of frames, so the nesting depth costs heap, never call stack.
#include "patterns/parse.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "patterns/regexp_exception.h"

namespace rak::patterns {
namespace {

[[noreturn]] void fail(const char* message) { throw RegExpException(message); }

// Counts above this are kept at this value; the compiler's size budget then
// refuses them.
constexpr std::uint32_t kCountCeiling = 1000000000u;

int hexDigit(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isOctalDigit(std::uint8_t c) { return c >= '0' && c <= '7'; }
bool isDecimalDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }
bool isAsciiLetter(std::uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// What a part of the pattern adds to the program: its instructions, and
// those of them that take a byte (the Pike VM may hold a capture array for
// each). Counted as the compiler emits them, and kept at kOverLimit once past
// the program limit, so that no count overflows.
struct Cost {
  std::uint64_t insts = 0;
  std::uint64_t takers = 0;
};

constexpr std::uint64_t kOverLimit = kMaxProgramSize + 1;

std::uint64_t capped(std::uint64_t n) { return std::min(n, kOverLimit); }

Cost operator+(Cost a, Cost b) {
  return {capped(a.insts + b.insts), capped(a.takers + b.takers)};
}

// `n` copies; n is at most kCountCeiling, so the product fits before the cap.
Cost times(Cost cost, std::uint64_t n) { return {capped(cost.insts * n), capped(cost.takers * n)}; }

constexpr Cost kOneInst{1, 0};
constexpr Cost kTwoInsts{2, 0};
constexpr Cost kByteTaker{1, 1};

// The compiler's repetitions: the copies every match needs, then a loop
// (one Split, and a Jmp when the loop may run zero times) or one Split
// before each optional copy.
Cost repeatCost(Cost body, std::uint32_t min, std::uint32_t max) {
  if (max == kUnbounded) return min == 0 ? body + kTwoInsts : times(body, min) + kOneInst;
  return times(body, min) + times(body + kOneInst, max - min);
}

bool tooLarge(Cost cost, int groupCount) {
  const auto slotsPerThread = 3 * (static_cast<std::uint64_t>(groupCount) + 1);
  return cost.insts > kMaxProgramSize || (cost.takers + 1) * slotsPerThread > kMaxCaptureSlots;
}

// One open group (or the whole pattern, at the bottom of the stack): the
// alternatives finished so far and the items of the current one, and what
// they cost.
struct Frame {
  int group = 0;
  std::vector<int> alternatives;
  std::vector<int> items;
  Cost finished;  // the finished alternatives, with the Split and Jmp each needs
  Cost settled;   // the current alternative's items but the last
  Cost last;      // the last item, which a repetition may still change ("{0}" to nothing)

  Cost total() const { return finished + settled + last; }
};

struct ParseState {
  std::string_view pattern;
  std::size_t pos = 0;
  bool ignoreCase = false;
  bool multiline = false;
  SyntaxTree tree;
  std::vector<Frame> frames;
  // The last item is an atom that a repetition may follow.
  bool atomBefore = false;
  // False: the pattern is only checked and its program counted; no node is built.
  bool building = true;
};

bool atEnd(const ParseState& st) { return st.pos >= st.pattern.size(); }
std::uint8_t peek(const ParseState& st, std::size_t ahead = 0) {
  return static_cast<std::uint8_t>(st.pattern[st.pos + ahead]);
}
bool has(const ParseState& st, std::size_t ahead) { return st.pos + ahead < st.pattern.size(); }

int addNode(ParseState& st, Node node) {
  if (!st.building) return -1;
  st.tree.nodes.push_back(std::move(node));
  return static_cast<int>(st.tree.nodes.size() - 1);
}

int addBytes(ParseState& st, ByteSet set) {
  if (!st.building) return -1;
  if (st.ignoreCase) set.foldAsciiCase();
  Node node;
  node.kind = NodeKind::Bytes;
  node.set = set;
  return addNode(st, std::move(node));
}

int addEmpty(ParseState& st) { return addNode(st, Node{}); }

void pushAtom(ParseState& st, int node, Cost cost) {
  st.atomBefore = true;
  Frame& frame = st.frames.back();
  if (st.building) frame.items.push_back(node);
  frame.settled = frame.settled + frame.last;
  frame.last = cost;
}

void finishAlternative(ParseState& st, Frame& frame) {
  int node;
  if (frame.items.empty()) {
    node = addEmpty(st);
  } else if (frame.items.size() == 1) {
    node = frame.items.front();
  } else {
    Node concat;
    concat.kind = NodeKind::Concat;
    concat.children = std::move(frame.items);
    node = addNode(st, std::move(concat));
  }
  frame.items.clear();
  frame.alternatives.push_back(node);
}

int finishFrame(ParseState& st, Frame& frame) {
  finishAlternative(st, frame);
  if (frame.alternatives.size() == 1) return frame.alternatives.front();
  Node alternate;
  alternate.kind = NodeKind::Alternate;
  alternate.children = std::move(frame.alternatives);
  return addNode(st, std::move(alternate));
}

// A byte taker, or a zero-width test.
void pushBytes(ParseState& st, ByteSet set) { pushAtom(st, addBytes(st, set), kByteTaker); }
void pushAssert(ParseState& st, AssertKind assertion) {
  Node node;
  node.kind = NodeKind::Assert;
  node.assertion = assertion;
  pushAtom(st, addNode(st, std::move(node)), kOneInst);
}

// At "|".
void nextAlternative(ParseState& st) {
  st.atomBefore = false;
  Frame& frame = st.frames.back();
  if (st.building) finishAlternative(st, frame);
  frame.finished = frame.finished + frame.settled + frame.last + kTwoInsts;
  frame.settled = frame.last = Cost{};
}

// At ")": the group becomes an atom of the frame around it.
void closeGroup(ParseState& st) {
  Frame frame = std::move(st.frames.back());
  st.frames.pop_back();
  const Cost cost = frame.total() + kTwoInsts;  // Open and Close around the body
  int node = -1;
  if (st.building) {
    Node group;
    group.kind = NodeKind::Group;
    group.group = frame.group;
    group.children.push_back(finishFrame(st, frame));
    node = addNode(st, std::move(group));
  }
  pushAtom(st, node, cost);
}

// The last item becomes the body of a repetition; a "?" right after makes it lazy.
void applyRepeat(ParseState& st, std::uint32_t min, std::uint32_t max) {
  Node repeat;
  repeat.kind = NodeKind::Repeat;
  repeat.min = min;
  repeat.max = max;
  if (!atEnd(st) && peek(st) == '?') {
    repeat.greedy = false;
    ++st.pos;
  }
  st.atomBefore = false;
  Frame& frame = st.frames.back();
  frame.last = repeatCost(frame.last, min, max);
  if (!st.building) return;
  repeat.children.push_back(frame.items.back());
  frame.items.back() = addNode(st, std::move(repeat));
}

std::uint32_t readDecimal(ParseState& st) {
  std::uint32_t value = 0;
  while (!atEnd(st) && isDecimalDigit(peek(st))) {
    std::uint32_t digit = peek(st) - '0';
    value = value > (kCountCeiling - digit) / 10 ? kCountCeiling : value * 10 + digit;
    ++st.pos;
  }
  return value;
}

// At "{" after an atom: {n}, {n,} or {n,m}.
void parseCountedRepeat(ParseState& st) {
  ++st.pos;
  if (atEnd(st) || !isDecimalDigit(peek(st))) fail("badly formed {n,m}");
  std::uint32_t min = readDecimal(st);
  std::uint32_t max = min;
  if (!atEnd(st) && peek(st) == ',') {
    ++st.pos;
    if (!atEnd(st) && peek(st) == '}') {
      max = kUnbounded;
    } else {
      if (atEnd(st) || !isDecimalDigit(peek(st))) fail("badly formed {n,m}");
      max = readDecimal(st);
    }
  }
  if (atEnd(st) || peek(st) != '}' || min > max) fail("badly formed {n,m}");
  ++st.pos;
  applyRepeat(st, min, max);
}

// After "\x" (st.pos past the "x"): one or two hexadecimal digits, or -1
// (then the escape is the letter x).
int hexEscape(ParseState& st) {
  if (atEnd(st) || hexDigit(peek(st)) < 0) return -1;
  int value = hexDigit(peek(st));
  ++st.pos;
  if (!atEnd(st) && hexDigit(peek(st)) >= 0) {
    value = value * 16 + hexDigit(peek(st));
    ++st.pos;
  }
  return value;
}

// After "\u" (st.pos past the "u"): four hexadecimal digits of a value up to
// 0xFF, or -1 (then the escape is the letter u and the digits stand for
// themselves). A byte cannot hold a larger value, so "\u0100" and above are
// read as the letter u as well.
int unicodeEscape(ParseState& st) {
  int value = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    if (!has(st, k) || hexDigit(peek(st, k)) < 0) return -1;
    value = value * 16 + hexDigit(peek(st, k));
  }
  if (value > 0xFF) return -1;
  st.pos += 4;
  return value;
}

// The byte of an escape letter that stands for one byte in and out of
// classes (f n r t v c x u), or -1 when `letter` is none of them. st.pos is
// past the letter.
int commonByteEscape(ParseState& st, std::uint8_t letter) {
  switch (letter) {
    case 'f': return 0x0C;
    case 'n': return 0x0A;
    case 'r': return 0x0D;
    case 't': return 0x09;
    case 'v': return 0x0B;
    case 'c':
      if (atEnd(st)) return 'c';
      {
        std::uint8_t next = peek(st);
        if (!isAsciiLetter(next)) fail("letter expected following \\c");
        ++st.pos;
        return next & 0x1F;
      }
    case 'x': {
      int value = hexEscape(st);
      return value < 0 ? 'x' : value;
    }
    case 'u': {
      int value = unicodeEscape(st);
      return value < 0 ? 'u' : value;
    }
    default: return -1;
  }
}

// A shorthand set (\d \D \s \S \w \W); `inClass` limits the negated ones to
// 0x01-0x7F as class members. Returns false when `letter` is none of them.
bool shorthandSet(std::uint8_t letter, bool inClass, ByteSet& out) {
  ByteSet set;
  bool negated = false;
  switch (letter) {
    case 'd': set = ByteSet::digits(); break;
    case 'D': set = ByteSet::digits(); negated = true; break;
    case 's': set = ByteSet::spaces(); break;
    case 'S': set = ByteSet::spaces(); negated = true; break;
    case 'w': set = ByteSet::wordBytes(); break;
    case 'W': set = ByteSet::wordBytes(); negated = true; break;
    default: return false;
  }
  if (negated) {
    set.invert();
    if (inClass) {
      ByteSet ascii;
      ascii.addRange(0x01, 0x7F);
      set.keepOnly(ascii);
    }
  }
  out = set;
  return true;
}

// One member of a class: a single byte (isSet false) or a shorthand set.
struct ClassAtom {
  bool isSet = false;
  std::uint8_t byte = 0;
  ByteSet set;
};

ClassAtom classAtom(ParseState& st) {
  ClassAtom atom;
  std::uint8_t c = peek(st);
  ++st.pos;
  if (c != '\\') {
    atom.byte = c;
    return atom;
  }
  if (atEnd(st)) fail("no character past '\\'");
  std::uint8_t letter = peek(st);
  ++st.pos;
  if (shorthandSet(letter, true, atom.set)) {
    atom.isSet = true;
    return atom;
  }
  if (letter == 'b') {
    atom.byte = 0x08;
    return atom;
  }
  if (isOctalDigit(letter)) {
    unsigned value = letter - '0';
    for (int k = 0; k < 2 && !atEnd(st) && isOctalDigit(peek(st)); ++k) {
      unsigned next = value * 8 + (peek(st) - '0');
      if (next > 0xFF) break;
      value = next;
      ++st.pos;
    }
    atom.byte = static_cast<std::uint8_t>(value);
    return atom;
  }
  int value = commonByteEscape(st, letter);
  atom.byte = static_cast<std::uint8_t>(value < 0 ? letter : value);
  return atom;
}

// At "[": the members up to the closing "]".
ByteSet parseClass(ParseState& st) {
  ++st.pos;
  bool negated = false;
  if (!atEnd(st) && peek(st) == '^') {
    negated = true;
    ++st.pos;
  }
  ByteSet members;
  bool first = true;
  for (;;) {
    if (atEnd(st)) fail("invalid range");
    if (peek(st) == ']' && !first) {
      ++st.pos;
      break;
    }
    first = false;
    ClassAtom low = classAtom(st);
    if (low.isSet) {
      members.addSet(low.set);
      continue;
    }
    // "-" followed by "]" (or by nothing) is a member, not a range.
    if (has(st, 1) && peek(st) == '-' && peek(st, 1) != ']') {
      ++st.pos;
      ClassAtom high = classAtom(st);
      if (high.isSet) {
        // A range cannot end in a set: the "-" is a member of its own.
        members.add(low.byte);
        members.add('-');
        members.addSet(high.set);
        continue;
      }
      if (low.byte > high.byte) fail("inverted range in character class");
      members.addRange(low.byte, high.byte);
      continue;
    }
    members.add(low.byte);
  }
  if (st.ignoreCase) members.foldAsciiCase();
  if (negated) {
    members.invert();
    members.remove(0x00);
  }
  return members;
}

// At a backslash outside a class.
void parseEscape(ParseState& st) {
  ++st.pos;
  if (atEnd(st)) fail("no character past '\\'");
  std::uint8_t letter = peek(st);
  ++st.pos;
  ByteSet set;
  if (shorthandSet(letter, false, set)) {
    pushBytes(st, set);
    return;
  }
  switch (letter) {
    case 'b': pushAssert(st, AssertKind::WordBoundary); return;
    case 'B': pushAssert(st, AssertKind::NotWordBoundary); return;
    case '0': {
      unsigned value = 0;
      for (int k = 0; k < 2 && !atEnd(st) && isOctalDigit(peek(st)); ++k) {
        value = value * 8 + (peek(st) - '0');
        ++st.pos;
      }
      pushBytes(st, ByteSet::single(static_cast<std::uint8_t>(value)));
      return;
    }
    default: break;
  }
  if (letter >= '1' && letter <= '9') {
    int group = letter - '0';
    if (group > st.tree.groupCount) fail("no matching back reference");
    Node node;
    node.kind = NodeKind::BackRef;
    node.group = group;
    st.tree.hasBackRefs = true;
    pushAtom(st, addNode(st, std::move(node)), kOneInst);
    return;
  }
  int value = commonByteEscape(st, letter);
  auto byte = static_cast<std::uint8_t>(value < 0 ? letter : value);
  pushBytes(st, ByteSet::single(byte));
}

}  // namespace

Attributes parseAttributes(std::string_view attributes) {
  Attributes result;
  for (char letter : attributes) {
    bool* flag = nullptr;
    switch (letter) {
      case 'g': flag = &result.global; break;
      case 'i': flag = &result.ignoreCase; break;
      case 'm': flag = &result.multiline; break;
      default: fail("unrecognized attribute");
    }
    if (*flag) fail("redundant attribute");
    *flag = true;
  }
  return result;
}

namespace {

SyntaxTree parseOnce(std::string_view pattern, const Attributes& attributes, bool building) {
  ParseState st;
  st.pattern = pattern;
  st.ignoreCase = attributes.ignoreCase;
  st.multiline = attributes.multiline;
  st.building = building;
  // About one node per pattern byte, and a few for the sequences around them.
  if (building) st.tree.nodes.reserve(std::min<std::size_t>(pattern.size() + 2, 4096));
  st.frames.emplace_back();
  while (!atEnd(st)) {
    std::uint8_t c = peek(st);
    switch (c) {
      case '|':
        nextAlternative(st);
        ++st.pos;
        break;
      case '(': {
        if (static_cast<int>(st.frames.size()) > kMaxNesting) fail("groups nested too deeply");
        Frame frame;
        frame.group = ++st.tree.groupCount;
        st.frames.push_back(std::move(frame));
        st.atomBefore = false;
        ++st.pos;
        break;
      }
      case ')': {
        if (st.frames.size() == 1) fail("unmatched ')'");
        ++st.pos;
        closeGroup(st);
        break;
      }
      case '*':
      case '+':
      case '?':
        if (!st.atomBefore) fail("*+? not allowed in atom");
        ++st.pos;
        applyRepeat(st, c == '+' ? 1 : 0, c == '?' ? 1 : kUnbounded);
        break;
      case '{':
        if (st.atomBefore) {
          parseCountedRepeat(st);
        } else {
          ++st.pos;
          pushBytes(st, ByteSet::single(c));
        }
        break;
      case '.': {
        ++st.pos;
        ByteSet set = ByteSet::all();
        set.remove('\n');
        pushBytes(st, set);
        break;
      }
      case '^':
        ++st.pos;
        pushAssert(st, st.multiline ? AssertKind::LineStart : AssertKind::TextStart);
        break;
      case '$':
        ++st.pos;
        pushAssert(st, st.multiline ? AssertKind::LineEnd : AssertKind::TextEnd);
        break;
      case '[':
        pushBytes(st, parseClass(st));
        break;
      case '\\':
        parseEscape(st);
        break;
      default:
        ++st.pos;
        pushBytes(st, ByteSet::single(c));
        break;
    }
  }
  if (st.frames.size() > 1) fail("')' expected");
  // The whole program: the pattern between the Open and Close of group 0, and Match.
  const Cost program = st.frames.back().total() + Cost{3, 0};
  if (tooLarge(program, st.tree.groupCount)) fail("pattern too large");
  st.tree.programSize = program.insts;
  if (building) st.tree.root = finishFrame(st, st.frames.back());
  return std::move(st.tree);
}

// Patterns up to this length are parsed once: their tree is small whatever
// the verdict.
constexpr std::size_t kCheckFirstAbove = 4096;

}  // namespace

SyntaxTree parsePattern(std::string_view pattern, const Attributes& attributes) {
  // A longer pattern is first only checked and counted, so that one too large
  // for a program is refused in time linear in its length and in memory for
  // its nesting, before any tree is built for it.
  if (pattern.size() > kCheckFirstAbove) parseOnce(pattern, attributes, false);
  return parseOnce(pattern, attributes, true);
}

}  // namespace rak::patterns

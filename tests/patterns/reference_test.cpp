// The engine against a reference: random patterns are built as trees, written
// out as pattern text, and matched both by the engine (parser, compiler and
// every strategy) and by a small backtracker that walks the tree directly.
// Loops with bodies that can match the empty text are left out, so plain
// backtracking order decides every result without further rules.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "span_helpers.h"

namespace rak::patterns {
namespace {

using namespace testing;

// The same set of bytes in two forms: the spelling the engine parses and the test the backtracker
// calls. The two must agree, or every pattern using the entry may report a false mismatch. The
// spelling must also be a single atom, because a repetition is written directly after it.
struct ByteClass {
  const char* text;
  bool (*holds)(unsigned char);
};

// Spelled out for ASCII so that the result does not depend on the locale; bytes from 0x80 up are
// no word characters.
bool isWord(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The zero byte is treated unevenly, as the engine is expected to do: "." and "\W" accept it,
// while the negated classes "[^a]" and "[^\n]" refuse it.
const ByteClass kClasses[] = {
    {"a", [](unsigned char c) { return c == 'a'; }},
    {"b", [](unsigned char c) { return c == 'b'; }},
    {".", [](unsigned char c) { return c != '\n'; }},
    {"[ab]", [](unsigned char c) { return c == 'a' || c == 'b'; }},
    {"[^a]", [](unsigned char c) { return c != 'a' && c != 0; }},
    {"\\w", [](unsigned char c) { return isWord(c); }},
    {"\\W", [](unsigned char c) { return !isWord(c); }},
    {"[^\\n]", [](unsigned char c) { return c != '\n' && c != 0; }},
    {"\\x00", [](unsigned char c) { return c == 0; }},
};

// Bytes takes exactly one byte, the next four take none, and the rest are built from children.
enum class Kind { Bytes, Start, End, Boundary, NotBoundary, Group, Concat, Alternate, Repeat };

// Which fields count depends on the kind: bytes for Bytes, group for Group, the bounds and greedy
// for Repeat. Group and Repeat have exactly one child, Alternate two or three, and Concat may have
// none, which matches the empty text.
struct Tree {
  Kind kind = Kind::Concat;
  const ByteClass* bytes = nullptr;
  int group = 0;
  unsigned min = 0, max = 0;  // max 0 with unbounded: no upper bound
  bool unbounded = false, greedy = true;
  std::vector<std::unique_ptr<Tree>> children;
};

// Tells whether a tree can match without taking a byte. An empty Concat runs through its loop and
// gives true; "a{2}" gives false and "a{0,2}" true.
bool nullable(const Tree& t) {
  switch (t.kind) {
    case Kind::Bytes: return false;
    case Kind::Group: return nullable(*t.children[0]);
    case Kind::Concat:
      for (const auto& c : t.children)
        if (!nullable(*c)) return false;
      return true;
    case Kind::Alternate:
      for (const auto& c : t.children)
        if (nullable(*c)) return true;
      return false;
    case Kind::Repeat: return t.min == 0 || nullable(*t.children[0]);
    default: return true;
  }
}

struct Builder {
  // The test also draws its texts from this generator, so one extra or missing draw changes every
  // later pattern and text. The fixed seed repeats a run, but the standard leaves the
  // distribution's algorithm open, so another library may produce other cases.
  std::mt19937 rng;
  int groups = 0;

  // Gives 0 to n - 1. n must not be 0, since n - 1 would wrap to the largest unsigned value.
  unsigned pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng); }

  // Six rolls in ten give a byte class, two an anchor or boundary, two a group. From depth 3 on
  // only byte classes come, which ends the recursion through alternatives.
  std::unique_ptr<Tree> atom(int depth) {
    auto t = std::make_unique<Tree>();
    unsigned roll = pick(10);
    if (roll < 6 || depth >= 3) {
      t->kind = Kind::Bytes;
      t->bytes = &kClasses[pick(std::size(kClasses))];
    } else if (roll < 8) {
      static const Kind zeroWidth[] = {Kind::Start, Kind::End, Kind::Boundary, Kind::NotBoundary};
      t->kind = zeroWidth[pick(4)];
    } else {
      t->kind = Kind::Group;
      // The number is taken before the body is built, so groups count by their opening
      // parentheses: in "((a)b)" the outer one is 1 and the inner one 2.
      t->group = ++groups;
      t->children.push_back(alternatives(depth + 1));
    }
    return t;
  }

  std::unique_ptr<Tree> repeated(int depth) {
    auto body = atom(depth);
    if (pick(3) < 2) return body;
    struct Shape {
      unsigned min, max;
      bool unbounded;
    };
    static const Shape shapes[] = {{0, 0, true}, {1, 0, true}, {2, 0, true}, {0, 1, false},
                                   {0, 2, false}, {1, 2, false}, {2, 2, false}, {1, 3, false}};
    Shape shape = shapes[pick(std::size(shapes))];
    // Without this swap the backtracker could repeat an empty iteration at the same position for
    // ever. Bounded shapes may keep such a body, because their count ends them.
    if (shape.unbounded && nullable(*body)) shape = {0, 2, false};
    auto t = std::make_unique<Tree>();
    t->kind = Kind::Repeat;
    t->min = shape.min;
    t->max = shape.max;
    t->unbounded = shape.unbounded;
    t->greedy = pick(3) != 0;
    t->children.push_back(std::move(body));
    return t;
  }

  std::unique_ptr<Tree> sequence(int depth) {
    auto t = std::make_unique<Tree>();
    t->kind = Kind::Concat;
    // Zero items are allowed, which gives empty alternatives and empty groups.
    unsigned items = pick(4);
    for (unsigned k = 0; k < items; ++k) t->children.push_back(repeated(depth));
    return t;
  }

  std::unique_ptr<Tree> alternatives(int depth) {
    auto first = sequence(depth);
    if (pick(3) != 0) return first;
    auto t = std::make_unique<Tree>();
    t->kind = Kind::Alternate;
    t->children.push_back(std::move(first));
    unsigned more = 1 + pick(2);
    for (unsigned k = 0; k < more; ++k) t->children.push_back(sequence(depth));
    return t;
  }
};

// No parentheses need adding to keep the structure: the builder puts an Alternate only at the root
// or inside a Group, and repeats only single atoms. Added ones would also shift the group numbers.
std::string render(const Tree& t) {
  switch (t.kind) {
    case Kind::Bytes: return t.bytes->text;
    case Kind::Start: return "^";
    case Kind::End: return "$";
    case Kind::Boundary: return "\\b";
    case Kind::NotBoundary: return "\\B";
    case Kind::Group: {
      std::string out = "(";
      out.append(render(*t.children[0]));
      out.push_back(')');
      return out;
    }
    case Kind::Concat: {
      std::string out;
      for (const auto& c : t.children) out.append(render(*c));
      return out;
    }
    case Kind::Alternate: {
      std::string out;
      for (std::size_t k = 0; k < t.children.size(); ++k) {
        if (k) out.push_back('|');
        out.append(render(*t.children[k]));
      }
      return out;
    }
    // Gives "{2,}" for an unbounded minimum of 2, "{2}" when both bounds are 2 and "{0,1}" for
    // differing ones, with "?" appended when lazy.
    case Kind::Repeat: {
      std::string out = render(*t.children[0]);
      out.push_back('{');
      out.append(std::to_string(t.min));
      if (t.unbounded || t.max != t.min) out.push_back(',');
      if (!t.unbounded && t.max != t.min) out.append(std::to_string(t.max));
      out.push_back('}');
      if (!t.greedy) out.push_back('?');
      return out;
    }
  }
  return "";
}

// The reference backtracker: continuation passing over the tree.
struct Reference {
  std::string_view text;
  bool multiline;
  Spans caps;

  using Next = std::function<bool(std::size_t)>;

  bool wordAt(std::size_t pos) const {
    return pos < text.size() && isWord(static_cast<unsigned char>(text[pos]));
  }

  // The tests of pos against 0 and the text's length come first and keep the indexing in range. On
  // "ab " a boundary holds at 0 and at 2, but not at 1, where both neighbours are word characters.
  bool zeroWidthHolds(Kind kind, std::size_t pos) const {
    switch (kind) {
      case Kind::Start: return pos == 0 || (multiline && text[pos - 1] == '\n');
      case Kind::End: return pos == text.size() || (multiline && text[pos] == '\n');
      case Kind::Boundary: return (pos > 0 && wordAt(pos - 1)) != wordAt(pos);
      case Kind::NotBoundary: return (pos > 0 && wordAt(pos - 1)) == wordAt(pos);
      default: return false;
    }
  }

  // Returns true only if the tree matches at pos and next then accepts the position after it. A
  // failure in next thus comes back here, and the following choice is tried.
  bool match(const Tree& t, std::size_t pos, const Next& next) {
    switch (t.kind) {
      case Kind::Bytes:
        return pos < text.size() && t.bytes->holds(static_cast<unsigned char>(text[pos])) &&
               next(pos + 1);
      case Kind::Group: {
        std::size_t start = pos;
        return match(*t.children[0], pos, [&, start](std::size_t end) {
          // The span is set before the rest is tried and put back if the rest fails, so abandoned
          // paths leave no captures behind.
          Span saved = caps[static_cast<std::size_t>(t.group)];
          caps[static_cast<std::size_t>(t.group)] = {static_cast<std::ptrdiff_t>(start),
                                                     static_cast<std::ptrdiff_t>(end)};
          if (next(end)) return true;
          caps[static_cast<std::size_t>(t.group)] = saved;
          return false;
        });
      }
      case Kind::Concat: return sequence(t, 0, pos, next);
      // The first alternative that lets the rest match wins, even if a later one would be longer:
      // "a|ab" on "ab" takes "a".
      case Kind::Alternate:
        for (const auto& c : t.children)
          if (match(*c, pos, next)) return true;
        return false;
      case Kind::Repeat: return repeat(t, 0, pos, next);
      default: return zeroWidthHolds(t.kind, pos) && next(pos);
    }
  }

  bool sequence(const Tree& t, std::size_t index, std::size_t pos, const Next& next) {
    if (index == t.children.size()) return next(pos);
    return match(*t.children[index], pos,
                 [&, index](std::size_t p) { return sequence(t, index + 1, p, next); });
  }

  // count is the number of finished iterations. Captures are not cleared between them: after
  // "((a)|b){2}" on "ab", group 2 still holds 0 to 1 from the first round.
  bool repeat(const Tree& t, unsigned count, std::size_t pos, const Next& next) {
    auto again = [&, count](std::size_t p) { return repeat(t, count + 1, p, next); };
    if (count < t.min) return match(*t.children[0], pos, again);
    if (!t.unbounded && count == t.max) return next(pos);
    if (t.greedy) return match(*t.children[0], pos, again) || next(pos);
    return next(pos) || match(*t.children[0], pos, again);
  }

  // The earliest start wins, and the start at the text's end is tried too, for empty matches.
  // Anchors and boundaries look at the whole text, so "^" without "m" fails for any from above 0.
  // No match gives an empty list.
  Spans search(const Tree& root, int groups, std::size_t from) {
    for (std::size_t start = from; start <= text.size(); ++start) {
      caps.assign(static_cast<std::size_t>(groups) + 1, Span{-1, -1});
      std::size_t end = 0;
      if (match(root, start, [&](std::size_t p) {
            end = p;
            return true;
          })) {
        caps[0] = {static_cast<std::ptrdiff_t>(start), static_cast<std::ptrdiff_t>(end)};
        return caps;
      }
    }
    return {};
  }
};

TEST(Reference, EngineAgreesWithATreeWalkingBacktracker) {
  Builder builder{std::mt19937(271828u)};
  static const char alphabet[] = {'a', 'b', ' ', '\n', '\0'};
  int mismatches = 0;
  for (int p = 0; p < 3000 && mismatches < 5; ++p) {
    // Group numbers start again at 1 for each pattern, and the final count sizes the reference's
    // spans.
    builder.groups = 0;
    auto tree = builder.alternatives(0);
    std::string pattern = render(*tree);
    bool multiline = builder.pick(3) == 0;
    RegExp re(pattern, multiline ? "m" : "");
    for (int t = 0; t < 4; ++t) {
      std::string text;
      unsigned length = builder.pick(8);
      // Two letters in three come from "a" and "b" alone, so that matches are frequent; the others
      // are drawn from all five, including newline and zero byte.
      for (unsigned k = 0; k < length; ++k) text.push_back(alphabet[builder.pick(builder.pick(3) ? 2 : 5)]);
      std::size_t from = builder.pick(4) == 0 ? builder.pick(static_cast<unsigned>(text.size()) + 1) : 0;
      Reference reference{text, multiline, {}};
      Spans expected = reference.search(*tree, builder.groups, from);
      // The same pattern object serves every strategy and all four texts, so anything carried over
      // from an earlier search can show up as a mismatch too.
      for (Strategy s : kStrategies) {
        Spans got = searchSpans(re, s, text, from);
        if (got != expected) {
          ++mismatches;
          ADD_FAILURE() << visible(pattern) << (multiline ? " /m" : "") << " on " << visible(text)
                        << " from " << from << ": reference " << visible(expected) << ", "
                        << strategyName(s) << " " << visible(got);
        }
      }
    }
  }
}

}  // namespace
}  // namespace rak::patterns

// Construction refuses a bad attribute string or pattern with the message of
// the first fault found: the attributes first, then the pattern left to right.
#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <string>
#include <string_view>

#include "patterns/parse.h"
#include "patterns/prog.h"
#include "patterns/regexp.h"
#include "span_helpers.h"
#include "support/expect_throw.h"

namespace rak::patterns {
namespace {

using namespace std::string_view_literals;

struct ErrorCase {
  std::string_view pattern;
  std::string_view attributes;
  std::string_view message;
};

std::string messageOf(std::string_view pattern, std::string_view attributes) {
  try {
    RegExp re(pattern, attributes);
  } catch (const RegExpException& e) {
    return e.message();
  }
  return "(compiled)";
}

TEST(PatternErrors, EachFaultHasItsMessage) {
  const ErrorCase cases[] = {
      {"a"sv, "x"sv, "unrecognized attribute"sv},
      {"a"sv, "G"sv, "unrecognized attribute"sv},
      {"a"sv, "gg"sv, "redundant attribute"sv},
      {"a"sv, "imi"sv, "redundant attribute"sv},
      {")"sv, ""sv, "unmatched ')'"sv},
      {"a)"sv, ""sv, "unmatched ')'"sv},
      {"(a))"sv, ""sv, "unmatched ')'"sv},
      {"(a"sv, ""sv, "')' expected"sv},
      {"((a)|(b)"sv, ""sv, "')' expected"sv},
      {"*a"sv, ""sv, "*+? not allowed in atom"sv},
      {"+"sv, ""sv, "*+? not allowed in atom"sv},
      {"?"sv, ""sv, "*+? not allowed in atom"sv},
      {"(*a)"sv, ""sv, "*+? not allowed in atom"sv},
      {"a|*b"sv, ""sv, "*+? not allowed in atom"sv},
      {"a**"sv, ""sv, "*+? not allowed in atom"sv},
      {"a+?+"sv, ""sv, "*+? not allowed in atom"sv},
      {"a*??"sv, ""sv, "*+? not allowed in atom"sv},
      {"a{2}*"sv, ""sv, "*+? not allowed in atom"sv},
      {"a\\"sv, ""sv, "no character past '\\'"sv},
      {"[a\\"sv, ""sv, "no character past '\\'"sv},
      {"\\1"sv, ""sv, "no matching back reference"sv},
      {"(a)\\2"sv, ""sv, "no matching back reference"sv},
      {"\\1(a)"sv, ""sv, "no matching back reference"sv},
      {"a{"sv, ""sv, "badly formed {n,m}"sv},
      {"a{x}"sv, ""sv, "badly formed {n,m}"sv},
      {"a{1"sv, ""sv, "badly formed {n,m}"sv},
      {"a{1,"sv, ""sv, "badly formed {n,m}"sv},
      {"a{1,x}"sv, ""sv, "badly formed {n,m}"sv},
      {"a{,2}"sv, ""sv, "badly formed {n,m}"sv},
      {"a{1 }"sv, ""sv, "badly formed {n,m}"sv},
      {"a{2,1}"sv, ""sv, "badly formed {n,m}"sv},
      {"(a){-1}"sv, ""sv, "badly formed {n,m}"sv},
      {"["sv, ""sv, "invalid range"sv},
      {"[^"sv, ""sv, "invalid range"sv},
      {"[]"sv, ""sv, "invalid range"sv},
      {"[abc"sv, ""sv, "invalid range"sv},
      {"[\\]"sv, ""sv, "invalid range"sv},
      {"[a-"sv, ""sv, "invalid range"sv},
      {"[z-a]"sv, ""sv, "inverted range in character class"sv},
      {"[\\x5a-\\x41]"sv, ""sv, "inverted range in character class"sv},
      {"[\xff-\x80]"sv, ""sv, "inverted range in character class"sv},
      {"\\c1"sv, ""sv, "letter expected following \\c"sv},
      {"\\c\xc1"sv, ""sv, "letter expected following \\c"sv},
      {"[\\c]]"sv, ""sv, "letter expected following \\c"sv},
  };
  for (const auto& c : cases)
    EXPECT_EQ(messageOf(c.pattern, c.attributes), c.message)
        << testing::visible(c.pattern) << " /" << c.attributes;
}

TEST(PatternErrors, TheFirstFaultWins) {
  const ErrorCase cases[] = {
      {"a"sv, "gx"sv, "unrecognized attribute"sv},
      {"a"sv, "ggx"sv, "redundant attribute"sv},
      {"a"sv, "xgg"sv, "unrecognized attribute"sv},
      {"("sv, "q"sv, "unrecognized attribute"sv},  // the attributes come first
      {"(*"sv, ""sv, "*+? not allowed in atom"sv},
      {")("sv, ""sv, "unmatched ')'"sv},
      {"*)"sv, ""sv, "*+? not allowed in atom"sv},
      {"a)*"sv, ""sv, "unmatched ')'"sv},
      {"[z-a"sv, ""sv, "inverted range in character class"sv},
      {"[a)"sv, ""sv, "invalid range"sv},  // ")" is a member of the open class
      {"a{x}("sv, ""sv, "badly formed {n,m}"sv},
      {"(\\2"sv, ""sv, "no matching back reference"sv},
      {"\\c1["sv, ""sv, "letter expected following \\c"sv},
      {"(a|*)\\"sv, ""sv, "*+? not allowed in atom"sv},
      {"(\\"sv, ""sv, "no character past '\\'"sv},
      {"a{2,1}\\1"sv, ""sv, "badly formed {n,m}"sv},
  };
  for (const auto& c : cases)
    EXPECT_EQ(messageOf(c.pattern, c.attributes), c.message)
        << testing::visible(c.pattern) << " /" << c.attributes;
}

TEST(PatternErrors, ValidOddities) {
  for (std::string_view pattern :
       {""sv, "{"sv, "}"sv, "]"sv, "x*{"sv, "(a\\1)"sv, "\\c"sv, "a|"sv, "|"sv, "()"sv, "^*"sv,
        "$?"sv, "a{0}"sv, "a{1,1}?"sv, "[]-a]"sv, "[--/]"sv})
    EXPECT_EQ(messageOf(pattern, ""), "(compiled)") << testing::visible(pattern);
}

TEST(PatternErrors, NestingAndSizeHaveLimits) {
  const std::size_t depth = 1000;
  std::string deep = std::string(depth, '(') + "a" + std::string(depth, ')');
  EXPECT_EQ(messageOf(deep, ""), "(compiled)");
  std::string deeper = "(" + deep + ")";
  EXPECT_EQ(messageOf(deeper, ""), "groups nested too deeply");
  // A hostile depth is refused early, without exhausting any stack.
  EXPECT_EQ(messageOf(std::string(1 << 20, '('), ""), "groups nested too deeply");
  EXPECT_EQ(messageOf("(a{1000}){1000}", ""), "pattern too large");
  EXPECT_EQ(messageOf("a{1000000000}", ""), "pattern too large");
  EXPECT_EQ(messageOf("a{99999999999999999999,}", ""), "pattern too large");
  EXPECT_EQ(messageOf("((){100}){100}", ""), "(compiled)");
  // Many groups in a large program: the capture arrays would not fit.
  std::string groups;
  for (int k = 0; k < 3000; ++k) groups += "(a)";
  EXPECT_EQ(messageOf(groups + "[ab]{20000}", ""), "pattern too large");
  EXPECT_EQ(messageOf(groups, ""), "(compiled)");
}

// The pieces one after the other.
std::string joined(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (std::string_view piece : pieces) out.append(piece);
  return out;
}

// Patterns of megabytes: one too large for a program is refused before a
// tree is built for it, yet the first fault of the pattern still wins, and
// a pattern whose program fits, however long, still compiles.
TEST(PatternErrors, LargePatternsGetTheVerdictOfTheirProgram) {
  const std::string megabytes(10'000'000, 'a');
  const std::string aMegabyte(1'000'000, 'a');
  const std::string bees(300'000, 'b');
  const std::string longGroup = joined({"(", bees, ")"});
  const struct {
    std::string pattern;
    std::string_view message;
  } cases[] = {
      {megabytes, "pattern too large"},
      {joined({aMegabyte, "("}), "')' expected"},
      {joined({aMegabyte, ")"}), "unmatched ')'"},
      {joined({aMegabyte, "[z-a]"}), "inverted range in character class"},
      {joined({aMegabyte, "\\c1"}), "letter expected following \\c"},
      {joined({aMegabyte, "|x"}), "pattern too large"},
      {joined({"x|", aMegabyte}), "pattern too large"},
      {longGroup, "pattern too large"},
      {joined({std::string(200, '('), longGroup, std::string(200, ')')}), "pattern too large"},
      {joined({longGroup, "?"}), "pattern too large"},
      // "{0}" drops the group whole, so its program is three instructions.
      {joined({longGroup, "{0}"}), "(compiled)"},
      {joined({longGroup, "{0,0}?c"}), "(compiled)"},
      {joined({"((a)", bees, "){0}\\2"}), "(compiled)"},
      // The limit is 200000 instructions: the pattern's and three around it.
      {std::string(199'997, 'a'), "(compiled)"},
      {std::string(199'998, 'a'), "pattern too large"},
      {"a{199997}", "(compiled)"},
      {"a{199998}", "pattern too large"},
      {"(a{99998})", "(compiled)"},
      {"(a{99998}){2}", "pattern too large"},
      {joined({"x*", std::string(199'994, 'a')}), "(compiled)"},
      {joined({"x*", std::string(199'995, 'a')}), "pattern too large"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(messageOf(c.pattern, ""), c.message)
        << testing::visible(c.pattern.substr(0, 20)) << "... (" << c.pattern.size() << " bytes)";
}

// The parser refuses a pattern by its count of the program's instructions,
// so that count must be the compiler's, exactly: a count too high would
// refuse patterns that fit (the compiler raises an Error when the two
// differ). The analyses walk the tree's array in order, so every node must
// stand after its children.
TEST(PatternSize, TheParserCountsEveryInstructionTheCompilerEmits) {
  std::mt19937 random(200000);
  int compiled = 0;
  for (int k = 0; k < 4000; ++k) {
    const std::string pattern = testing::randomPattern(random);
    Attributes attributes;
    attributes.ignoreCase = k % 3 == 1;
    attributes.multiline = k % 3 == 2;
    SyntaxTree tree;
    try {
      tree = parsePattern(pattern, attributes);
    } catch (const RegExpException&) {
      continue;  // too large: the other tests hold the edge
    }
    for (std::size_t node = 0; node < tree.nodes.size(); ++node)
      for (int child : tree.nodes[node].children)
        ASSERT_LT(static_cast<std::size_t>(child), node) << pattern;
    Program program;
    compileProgram(tree, attributes, program);
    ASSERT_EQ(tree.programSize, program.insts.size()) << pattern;
    ++compiled;
  }
  EXPECT_GT(compiled, 3000);
}

TEST(PatternErrors, AreRegExpExceptions) {
  if (const auto e = support::expectThrow<Exception>([] { RegExp re("(", ""); })) {
    EXPECT_STREQ(e->className(), "rak::patterns::RegExpException");
    EXPECT_EQ(e->reportText(), "rak::patterns::RegExpException: ')' expected");
  }
}

}  // namespace
}  // namespace rak::patterns

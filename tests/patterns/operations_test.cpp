// The four operations on texts, with the converter's own patterns first.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "patterns/regexp.h"
#include "span_helpers.h"

namespace rak::patterns {
namespace {

using namespace std::string_view_literals;
using testing::visible;

// The class that cleans the file part of an output name: slash, colon,
// asterisk, question mark, double quote, greater-than, less-than, vertical
// bar, comma and semicolon (the backslash only escapes the slash).
constexpr std::string_view kNameClass = "[\\/:*?\"><|,;]"sv;

// One row pairs a pattern and its attribute string with the number of capture groups it should
// report; the whole match is not counted, so "URL=([^\r\n]+)\r\n" has 1.
struct SystemPattern {
  std::string_view pattern;
  std::string_view attributes;
  std::size_t groups;
};

// A pattern that can match the empty text behaves differently in the operations below: splitting
// "" on "x*" gives no pieces at all, while splitting it on "[\n\r]+" gives one empty piece. This
// test pins that the patterns in the table stay on the second side.
TEST(SystemPatterns, CompileAndNeverMatchTheEmptyText) {
  const SystemPattern patterns[] = {
      {"[\n\r]+"sv, ""sv, 0},
      {"^#"sv, ""sv, 0},
      {"^rakbase="sv, ""sv, 0},
      {"^outbase="sv, ""sv, 0},
      {"\\$"sv, ""sv, 0},
      {"STATUS="sv, ""sv, 0},
      {"STATUS=[^\r\n]+"sv, ""sv, 0},
      {"ContentType=[^\r\n]+"sv, ""sv, 0},
      {"LastModified=[^\r\n]+"sv, ""sv, 0},
      {"URL=[^\r\n]+"sv, ""sv, 0},
      {"Referer=[^\r\n]+"sv, ""sv, 0},
      {"ContentType="sv, ""sv, 0},
      {"LastModified="sv, ""sv, 0},
      {"URL="sv, ""sv, 0},
      {"Referer="sv, ""sv, 0},
      {"ContentType=([^\r\n]+)\r\n"sv, ""sv, 1},
      {"LastModified=([^\r\n]+)\r\n"sv, ""sv, 1},
      {"URL=([^\r\n]+)\r\n"sv, ""sv, 1},
      {"Referer=([^\r\n]+)\r\n"sv, ""sv, 1},
      {"html"sv, "i"sv, 0},
      {"/"sv, ""sv, 0},
      {kNameClass, "g"sv, 0},
  };
  // Guards the C++ escaping of the constant: ten characters to clean, one backslash and the two
  // brackets make 13. A doubled or lost backslash would change the count.
  EXPECT_EQ(kNameClass.size(), 13u);
  for (const auto& p : patterns) {
    RegExp re(p.pattern, p.attributes);
    EXPECT_EQ(re.groupCount(), p.groups) << visible(p.pattern);
    EXPECT_FALSE(re.search("", 0)) << visible(p.pattern);
  }
}

// The texts are sv literals because those carry their length, so a zero byte inside a row is part
// of the text and does not end it.
struct SplitCase {
  std::string_view pattern;
  std::string_view text;
  std::vector<std::string_view> pieces;
};

// A match at the very start or end leaves an empty piece there: "a\r\nb\r\n" is cut at 1 to 3 and
// 4 to 6, which leaves "" after the last cut. The text of each group follows the piece before its
// match, and a group that took no part still adds an empty piece, so "(x)?-" on "a-b" gives three.
// Empty matches at the edges of a piece cut nothing off: "b*" on "abba" is cut only at "bb".
TEST(SplitOnPattern, GivesThePiecesBetweenMatchesAndTheGroupTexts) {
  const SplitCase cases[] = {
      {"[\n\r]+"sv, ""sv, {""sv}},
      {"[\n\r]+"sv, "no line ends"sv, {"no line ends"sv}},
      {"[\n\r]+"sv, "a\r\nb\r\n"sv, {"a"sv, "b"sv, ""sv}},
      {"[\n\r]+"sv, "\r\n\r\na\n\rb"sv, {""sv, "a"sv, "b"sv}},
      {"[\n\r]+"sv, "\n"sv, {""sv, ""sv}},
      {"[\n\r]+"sv, "a\0\xff\r\n\x80z"sv, {"a\0\xff"sv, "\x80z"sv}},
      {"/"sv, "s://h/d/p"sv, {"s:"sv, ""sv, "h"sv, "d"sv, "p"sv}},
      {"/"sv, "a/"sv, {"a"sv, ""sv}},
      {"/"sv, "page"sv, {"page"sv}},
      {"/"sv, ""sv, {""sv}},
      {"-"sv, "a--b"sv, {"a"sv, ""sv, "b"sv}},
      {"(-)"sv, "a-b"sv, {"a"sv, "-"sv, "b"sv}},
      {"(x)?-"sv, "a-b"sv, {"a"sv, ""sv, "b"sv}},
      // Patterns that match the empty text.
      {"x*"sv, "ab"sv, {"a"sv, "b"sv}},
      {"b*"sv, "abba"sv, {"a"sv, "a"sv}},
      {"x*"sv, ""sv, {}},
  };
  for (const auto& c : cases) {
    // The text comes first and the pattern second, the reverse of the order in the table rows.
    auto pieces = splitOnPattern(c.text, c.pattern);
    EXPECT_EQ(pieces, c.pieces) << visible(c.pattern) << " on " << visible(c.text);
  }
}

// The offset counts bytes from the start of the text and is signed because -1 stands for no match.
struct FindCase {
  std::string_view pattern;
  std::string_view attributes;
  std::string_view text;
  std::int64_t offset;
};

// An offset equal to the text's length is a valid result, as "$" on "abc" gives 3, so only -1 may
// be read as a failure. An anchor binds to its own alternative: "^a|b" still finds the "b" at 1 in
// "xb". The row with top-bit letters holds "html" with 0x80 added to each byte, so ignoring case
// must not also ignore that bit.
TEST(FindPattern, GivesTheStartOfTheFirstMatch) {
  const FindCase cases[] = {
      {"^#"sv, ""sv, "#x"sv, 0},
      {"^#"sv, ""sv, "x#"sv, -1},
      {"^#"sv, ""sv, " #x"sv, -1},
      {"^#"sv, ""sv, ""sv, -1},
      {"^rakbase="sv, ""sv, "rakbase=C:\\cache"sv, 0},
      {"^outbase="sv, ""sv, "#outbase=x"sv, -1},
      {"STATUS="sv, ""sv, "0123456789abSTATUS=404"sv, 12},
      {"STATUS="sv, ""sv, "Status=404\r\nstatus=500"sv, -1},
      {"STATUS="sv, ""sv, "\0\xffSTATUS=\0"sv, 2},
      {"html"sv, "i"sv, "<HTML>"sv, 1},
      {"html"sv, "i"sv, "<HtMl>"sv, 1},
      {"html"sv, "i"sv, "<\xe8\xf4\xed\xec>"sv, -1},  // letters with the top bit set
      {"html"sv, ""sv, "<HTML><html>"sv, 7},
      // "^" outside "m" holds at offset 0 only, whatever stands around it.
      {"^a|b"sv, ""sv, "xb"sv, 1},
      {"^a|b"sv, ""sv, "ab"sv, 0},
      {"b|^a"sv, ""sv, "xa"sv, -1},
      {"^a|^b"sv, ""sv, "xb"sv, -1},
      {"\0"sv, ""sv, "ab\0c"sv, 2},
      {""sv, ""sv, "abc"sv, 0},
      {""sv, ""sv, ""sv, 0},
      {"$"sv, ""sv, "abc"sv, 3},
  };
  for (const auto& c : cases)
    EXPECT_EQ(findPattern(c.text, c.pattern, c.attributes), c.offset)
        << visible(c.pattern) << " /" << c.attributes << " on " << visible(c.text);
}

struct ReplaceCase {
  std::string_view pattern;
  std::string_view attributes;
  std::string_view text;
  std::string_view replacement;
  std::string_view result;
};

// "$" without "m" holds at the very end only, so a backslash before a final newline stays. A
// negated class does not match a zero byte, which is why "URL=a\0b" is left whole. With "g", "x*"
// on "abxd" matches empty at 0 and 1, "x" at 2, then empty at 3 and 4, giving "-a-b--d-". The
// literal before "body" is closed early because "\x04" would otherwise take the "b" as another hex
// digit.
TEST(ReplacePattern, ReplacesTheFirstMatchOrEveryMatchWithG) {
  const ReplaceCase cases[] = {
      {"\\\\$"sv, ""sv, "C:\\a\\\\"sv, ""sv, "C:\\a\\"sv},
      {"\\\\$"sv, ""sv, "a\\b\\c"sv, ""sv, "a\\b\\c"sv},
      {"\\\\$"sv, ""sv, "a\\\n"sv, ""sv, "a\\\n"sv},
      {"^rakbase="sv, ""sv, "rakbase=C:\\cache"sv, ""sv, "C:\\cache"sv},
      {"^rakbase="sv, ""sv, "rakbase="sv, ""sv, ""sv},
      {"^rakbase="sv, ""sv, "xrakbase=y"sv, ""sv, "xrakbase=y"sv},
      {"URL=([^\r\n]+)\r\n"sv, ""sv, "URL=a\r\nURL=b\r\n"sv, ""sv, "URL=b\r\n"sv},
      {"URL=([^\r\n]+)\r\n"sv, ""sv, "URL=\r\nURL=b\r\n"sv, ""sv, "URL=\r\n"sv},
      {"URL=([^\r\n]+)\r\n"sv, ""sv, "URL=a\0b\r\nx"sv, ""sv, "URL=a\0b\r\nx"sv},
      {"Referer=([^\r\n]+)\r\n"sv, ""sv, "\x01\x02\x03\x04Referer=\x80\xff\r\nbody"sv, ""sv,
       "\x01\x02\x03\x04"
       "body"sv},
      {"ContentType="sv, ""sv, "ContentType=a\r\nContentType=b"sv, ""sv, "a\r\nContentType=b"sv},
      {kNameClass, "g"sv, "a:b?c,d\\e"sv, ""sv, "abcd\\e"sv},
      {kNameClass, "g"sv, "plain-name.txt"sv, ""sv, "plain-name.txt"sv},
      {kNameClass, "g"sv, "/:*?\"><|,;x\\"sv, ""sv, "x\\"sv},
      {"a"sv, ""sv, "aaa"sv, "b"sv, "baa"sv},
      {"a"sv, "g"sv, "aaa"sv, "bb"sv, "bbbbbb"sv},
      {"a"sv, "g"sv, "xyz"sv, "-"sv, "xyz"sv},
      {"\xff"sv, "g"sv, "a\xff\0\xff"sv, "\0"sv, "a\0\0\0"sv},
      // After an empty match the next search starts one byte on.
      {"x*"sv, "g"sv, "abxd"sv, "-"sv, "-a-b--d-"sv},
      {"$"sv, "g"sv, "ab"sv, "-"sv, "ab-"sv},
      {"a*"sv, "g"sv, "baaac"sv, "-"sv, "-b--c-"sv},
      {""sv, "g"sv, "ab"sv, "-"sv, "-a-b-"sv},
      {"^"sv, "gm"sv, "a\nb\n"sv, ">"sv, ">a\n>b\n>"sv},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(replacePattern(c.text, c.pattern, c.replacement, c.attributes), c.result)
        << visible(c.pattern) << " /" << c.attributes << " on " << visible(c.text);
    // The length counted without building the result is the result's.
    EXPECT_EQ(replacedLength(c.text, c.pattern, c.replacement, c.attributes), c.result.size())
        << visible(c.pattern) << " /" << c.attributes << " on " << visible(c.text);
  }
}

// There is no attributes column: these rows leave the argument to its default, and each pattern
// matches once in its text, so replacing one match or all would give the same result.
struct ExpansionCase {
  std::string_view pattern;
  std::string_view text;
  std::string_view replacement;
  std::string_view result;
};

// In the "b(c)" rows the match is "bc" at 1 to 3, so "a" stands before it and "d" after it. A
// reference takes up to two digits: "$100" is group 10 followed by a plain "0", and "$11$10$1$100"
// therefore gives "k", "j", "a", "j0".
TEST(ReplacePattern, ExpandsTheDollarReferences) {
  const ExpansionCase cases[] = {
      {"b(c)"sv, "abcd"sv, "[$&]"sv, "a[bc]d"sv},
      {"b(c)"sv, "abcd"sv, "[$`]"sv, "a[a]d"sv},
      {"b(c)"sv, "abcd"sv, "[$']"sv, "a[d]d"sv},
      {"b(c)"sv, "abcd"sv, "[$1]"sv, "a[c]d"sv},
      {"b(c)"sv, "abcd"sv, "[$01]"sv, "a[c]d"sv},
      {"b(c)"sv, "abcd"sv, "[$1x]"sv, "a[cx]d"sv},
      {"b(c)"sv, "abcd"sv, "[$2]"sv, "a[]d"sv},    // no such group: nothing
      {"b(c)"sv, "abcd"sv, "[$10]"sv, "a[]d"sv},   // two digits make the number
      {"b(c)"sv, "abcd"sv, "[$0]"sv, "a[$0]d"sv},  // zero is no group number
      {"b(c)"sv, "abcd"sv, "[$00]"sv, "a[$00]d"sv},
      {"b(c)"sv, "abcd"sv, "[$$]"sv, "a[$$]d"sv},
      {"b(c)"sv, "abcd"sv, "[$x]"sv, "a[$x]d"sv},
      {"b(c)"sv, "abcd"sv, "[$"sv, "a[$d"sv},
      {"b(c)"sv, "abcd"sv, "$"sv, "a$d"sv},
      {"b(x)?c"sv, "abcd"sv, "[$1]"sv, "a[]d"sv},  // a group that took no part
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)"sv, "abcdefghijk"sv, "$11$10$1$100"sv, "kjaj0"sv},
      {"(\0)(\xff)"sv, "x\0\xffy"sv, "$2$1"sv, "x\xff\0y"sv},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(replacePattern(c.text, c.pattern, c.replacement), c.result)
        << visible(c.pattern) << " with " << visible(c.replacement);
    // The count has to follow the expansion and not the length of the replacement as written:
    // "[$1]" is four bytes but adds only the three of "[c]", so "abcd" becomes five bytes long.
    EXPECT_EQ(replacedLength(c.text, c.pattern, c.replacement), c.result.size())
        << visible(c.pattern) << " with " << visible(c.replacement);
  }
}

// The matches are listed in the order of the visits, empty ones included.
struct VisitCase {
  std::string_view pattern;
  std::string_view text;
  std::vector<std::string_view> matches;
};

// Matches do not overlap, and the search goes on from the end of the last one: "a*" on "baa" gives
// "" at 0, "aa" at 1 to 3 and "" at 3. The literal with the zero byte is written in two parts
// because "\004" would be read as one octal escape.
TEST(ForEachMatch, VisitsEveryMatchLeftToRight) {
  const VisitCase cases[] = {
      {"STATUS=[^\r\n]+"sv, "STATUS=404\r\nSTATUS=500"sv, {"STATUS=404"sv, "STATUS=500"sv}},
      {"STATUS=[^\r\n]+"sv, "STATUS=\r\nx"sv, {}},
      {"STATUS=[^\r\n]+"sv, "STATUS=4\0"
                            "04"sv,
       {"STATUS=4"sv}},
      {"STATUS=[^\r\n]+"sv, "STATUS=\x80\xff\xfe\r\n"sv, {"STATUS=\x80\xff\xfe"sv}},
      {"URL=[^\r\n]+"sv, "ContentType=x\r\nURL=http://a/b\r\nReferer=y"sv, {"URL=http://a/b"sv}},
      {"LastModified=[^\r\n]+"sv, "LastModified=Tue, 01 Jan"sv, {"LastModified=Tue, 01 Jan"sv}},
      {"ab"sv, "ababab"sv, {"ab"sv, "ab"sv, "ab"sv}},
      // An empty match moves the search on by one byte.
      {"x*"sv, "ab"sv, {""sv, ""sv, ""sv}},
      {"a*"sv, "baa"sv, {""sv, "aa"sv, ""sv}},
  };
  for (const auto& c : cases) {
    std::vector<std::string_view> seen;
    forEachMatch(c.text, c.pattern, [&](std::string_view m) {
      seen.push_back(m);
      // True asks for the next match; false would end the walk after this one.
      return true;
    });
    EXPECT_EQ(seen, c.matches) << visible(c.pattern) << " on " << visible(c.text);
  }
}

TEST(ForEachMatch, StopsWhenTheVisitorSaysSo) {
  int calls = 0;
  // The first call returns 1 < 2 and goes on, the second returns 2 < 2 and stops, so "a3" is not
  // visited.
  forEachMatch("a1a2a3", "a.", [&](std::string_view) { return ++calls < 2; });
  EXPECT_EQ(calls, 2);
}

// A visitor may keep the views it is given after the walk, as long as the searched text itself
// lives on unchanged.
TEST(ForEachMatch, MatchTextsShareTheSearchedText) {
  std::string text = "URL=one\r\nURL=two";
  std::string_view last;
  forEachMatch(text, "URL=[^\r\n]+", [&](std::string_view m) {
    last = m;
    return true;
  });
  EXPECT_EQ(last, "URL=two");
  // "URL=one\r\n" is nine bytes, so the second match starts at offset 9. Comparing addresses shows
  // that the view points into the text and not at a copy with equal contents.
  EXPECT_EQ(last.data(), text.data() + 9);
}

// Each call has a single fault: an unclosed group, an unknown attribute with a good pattern, an
// unclosed class, and a repetition with nothing before it.
TEST(Operations, RaiseForABadPatternOrAttributeString) {
  EXPECT_THROW(findPattern("x", "(", ""), RegExpException);
  EXPECT_THROW(replacePattern("x", "a", "", "q"), RegExpException);
  EXPECT_THROW(splitOnPattern("x", "[a"), RegExpException);
  EXPECT_THROW(forEachMatch("x", "*", [](std::string_view) { return true; }), RegExpException);
}

TEST(RegExp, SearchesFromAnOffsetAndKeepsTheSpans) {
  RegExp re("(b+)(x)?", "");
  EXPECT_EQ(re.groupCount(), 2u);
  ASSERT_TRUE(re.search("abbcb", 0));
  // Entry 0 is the whole match and entry n is group n, each as start and end offsets in the text.
  // A group that took no part has {-1, -1}, and its matchText is empty.
  EXPECT_EQ(testing::spansOf(re), (testing::Spans{{1, 3}, {1, 3}, {-1, -1}}));
  EXPECT_EQ(re.matchText(1), "bb");
  EXPECT_EQ(re.matchText(2), "");
  // Offset 3 is the "c", so the match found is the last "b". Spans stay relative to the whole
  // text, not to the offset the search began at.
  ASSERT_TRUE(re.search("abbcb", 3));
  EXPECT_EQ(re.matchText(0), "b");
  // Offset 5 is the end of the text, still a legal place to start, but this pattern needs at least
  // one "b".
  EXPECT_FALSE(re.search("abbcb", 5));
  EXPECT_FALSE(re.search("abbcb", 6));  // past the end
  // A failed search clears the spans of the earlier match, so stale offsets cannot be taken for a
  // result.
  EXPECT_EQ(testing::spansOf(re), (testing::Spans{{-1, -1}, {-1, -1}, {-1, -1}}));
}

// A pattern object holds the spans of a few groups in itself and those of
// more on the heap; either way they survive a move.
TEST(RegExp, KeepsTheSpansOfFewAndOfManyGroups) {
  // The rows need 4, 5 and 7 spans, counting the whole match, so they cover growing storage;
  // nested groups are numbered by their opening parentheses.
  const struct {
    const char* pattern;
    testing::Spans spans;
  } cases[] = {
      {"(b)(c)(x)?", {{1, 3}, {1, 2}, {2, 3}, {-1, -1}}},
      {"(b)(c)(d)(x)?", {{1, 4}, {1, 2}, {2, 3}, {3, 4}, {-1, -1}}},
      {"((b)(c))(d)(e)(f)", {{1, 6}, {1, 3}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}}},
  };
  for (const auto& c : cases) {
    RegExp re(c.pattern, "");
    ASSERT_TRUE(re.search("abcdefg", 0)) << c.pattern;
    EXPECT_EQ(testing::spansOf(re), c.spans) << c.pattern;
    // From here on only the new object is used. Its matchText still needs the searched text, which
    // is a string literal and so outlives both objects.
    RegExp moved = std::move(re);
    EXPECT_EQ(testing::spansOf(moved), c.spans) << c.pattern;
    const auto end = static_cast<std::size_t>(c.spans[0].second);
    // substr takes a length, not an end. The match starts at 1 in every row, so an end of 3 gives
    // length 2, "bc".
    EXPECT_EQ(moved.matchText(0), std::string_view("abcdefg").substr(1, end - 1)) << c.pattern;
  }
}

// The attributes are given out of alphabetical order on purpose: each letter counts wherever it
// stands.
TEST(RegExp, KeepsPatternAndAttributes) {
  RegExp re("a", "mig");
  EXPECT_EQ(re.pattern(), "a");
  EXPECT_TRUE(re.global());
  EXPECT_TRUE(re.ignoreCase());
  EXPECT_TRUE(re.multiline());
  RegExp moved = std::move(re);
  // "a" finds the "A" only if the ignore-case setting moved along with the program.
  EXPECT_TRUE(moved.search("xA", 0));
}

}  // namespace
}  // namespace rak::patterns

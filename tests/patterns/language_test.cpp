// Every construct of the pattern language, each case checked with every
// matching strategy: the spans of the whole match and of every group.
#include <gtest/gtest.h>

#include <string_view>

#include "span_helpers.h"

namespace rak::patterns {
namespace {

using namespace std::string_view_literals;
using namespace testing;

struct MatchCase {
  std::string_view pattern;
  std::string_view attributes;
  std::string_view text;
  Spans expected;  // empty: no match
  std::size_t from = 0;
};

void checkCases(std::initializer_list<MatchCase> cases) {
  for (const auto& c : cases) {
    RegExp re(c.pattern, c.attributes);
    for (Strategy s : kStrategies) {
      EXPECT_EQ(visible(searchSpans(re, s, c.text, c.from)), visible(c.expected))
          << visible(c.pattern) << " /" << c.attributes << " on " << visible(c.text) << " from "
          << c.from << " by " << strategyName(s);
    }
  }
}

TEST(Language, BytesStandForThemselves) {
  checkCases({
      {"abc"sv, ""sv, "xxabcx"sv, {{2, 5}}},
      {"abc"sv, ""sv, "ABC"sv, {}},
      {"a]b}"sv, ""sv, "a]b}"sv, {{0, 4}}},
      {"{a"sv, ""sv, "{a"sv, {{0, 2}}},        // "{" not after an atom
      {"x*{"sv, ""sv, "xx{"sv, {{0, 3}}},      // nor after a repetition
      {"(|{)"sv, ""sv, "{"sv, {{0, 0}, {0, 0}}},
      {"a\0b"sv, ""sv, "xa\0b"sv, {{1, 4}}},
      {"\xc3\xa9"sv, ""sv, "caf\xc3\xa9"sv, {{3, 5}}},
      {"\xff+"sv, ""sv, "\xfe\xff\xff"sv, {{1, 3}}},
      {""sv, ""sv, "abc"sv, {{0, 0}}},
      {"b"sv, ""sv, "abcb"sv, {{3, 4}}, 2},
  });
}

TEST(Language, DotTakesEveryByteButLineFeed) {
  checkCases({
      {"a.c"sv, ""sv, "a\nc abc"sv, {{4, 7}}},
      {"a.c"sv, ""sv, "a\0c"sv, {{0, 3}}},
      {"a.c"sv, ""sv, "a\xff" "c"sv, {{0, 3}}},
      {".+"sv, ""sv, "\r\x80\0\n"sv, {{0, 3}}},
      {"."sv, "m"sv, "\n"sv, {}},
  });
}

TEST(Language, EscapesOutsideClasses) {
  checkCases({
      {"\\."sv, ""sv, "a.b"sv, {{1, 2}}},
      {"\\/\\\\\\$"sv, ""sv, "x/\\$"sv, {{1, 4}}},
      {"\\q\\]"sv, ""sv, "q]"sv, {{0, 2}}},
      {"\\d+"sv, ""sv, "ab123c"sv, {{2, 5}}},
      {"\\D+"sv, ""sv, "12\0a\xff"
                       "3"sv,
       {{2, 5}}},
      {"\\s+"sv, ""sv, "a \t\n\v\f\rb"sv, {{1, 7}}},
      {"\\S+"sv, ""sv, " \t\x80z "sv, {{2, 4}}},
      {"\\w+"sv, ""sv, "--a_Z9--"sv, {{2, 6}}},
      {"\\W+"sv, ""sv, "ab-\0\xe9z"sv, {{2, 5}}},
      {"\\f\\n\\r\\t\\v"sv, ""sv, "\f\n\r\t\v"sv, {{0, 5}}},
      {"\\cJ\\cj"sv, ""sv, "a\n\nb"sv, {{1, 3}}},
      {"a\\c"sv, ""sv, "ac"sv, {{0, 2}}},  // "\c" at the end is the letter c
      {"\\x41\\x4"sv, ""sv, "A\x04"sv, {{0, 2}}},
      {"\\x4g"sv, ""sv, "\x04g"sv, {{0, 2}}},
      {"\\xg"sv, ""sv, "xg"sv, {{0, 2}}},
      {"a\\x"sv, ""sv, "ax"sv, {{0, 2}}},
      {"\\xFf\\x00"sv, ""sv, "\xff\0"sv, {{0, 2}}},
      {"\\u0041\\u00ff"sv, ""sv, "A\xff"sv, {{0, 2}}},
      {"\\u004"sv, ""sv, "u004"sv, {{0, 4}}},  // fewer than four digits: the letter u
      {"\\u0100"sv, ""sv, "u0100"sv, {{0, 5}}},  // above 0xFF: no byte holds it
      {"\\0"sv, ""sv, "a\0"sv, {{1, 2}}},
      {"\\012\\0123"sv, ""sv, "\n\n3"sv, {{0, 3}}},
      {"\\08"sv, ""sv, "\0"
                       "8"sv,
       {{0, 2}}},
  });
}

TEST(Language, Classes) {
  checkCases({
      {"[abc]+"sv, ""sv, "xxbcay"sv, {{2, 5}}},
      {"[^abc]"sv, ""sv, "abcd"sv, {{3, 4}}},
      {"[^a]"sv, ""sv, "\0b"sv, {{1, 2}}},  // a negated class never takes NUL
      {"[^a]+"sv, ""sv, "\x80\xff\n\0"sv, {{0, 3}}},
      {"[]a]+"sv, ""sv, "x]a]"sv, {{1, 4}}},
      {"[^]a]"sv, ""sv, "]ab"sv, {{2, 3}}},
      {"[-a]+"sv, ""sv, "x-a"sv, {{1, 3}}},
      {"[a-]+"sv, ""sv, "x-a"sv, {{1, 3}}},
      {"[a-c]+"sv, ""sv, "xbcad"sv, {{1, 4}}},
      {"[a-a]"sv, ""sv, "a"sv, {{0, 1}}},
      {"[a-b-d]+"sv, ""sv, "c-ab-d"sv, {{1, 6}}},
      {"[\\d]+"sv, ""sv, "a12"sv, {{1, 3}}},
      {"[\\D]"sv, ""sv, "\0a"sv, {{1, 2}}},  // as a member, \D holds 0x01-0x7F only
      {"[\\D]"sv, ""sv, "\x80"sv, {}},
      {"[^\\D]+"sv, ""sv, "a1\x80\0"sv, {{1, 3}}},
      {"[\\s]+"sv, ""sv, "a \r\nb"sv, {{1, 4}}},
      {"[\\S]"sv, ""sv, " \xff"sv, {}},
      {"[\\w-]+"sv, ""sv, "ab-c d"sv, {{0, 4}}},
      {"[\\W]+"sv, ""sv, "a-+b"sv, {{1, 3}}},
      {"[a-\\d]+"sv, ""sv, "xa-5"sv, {{1, 4}}},  // a range cannot end in a set
      {"[\\b]"sv, ""sv, "b\b"sv, {{1, 2}}},
      {"[\\101\\0]+"sv, ""sv, "xA\0"sv, {{1, 3}}},
      {"[\\400]+"sv, ""sv, " 0"sv, {{0, 2}}},  // three octal digits only up to 0377
      {"[\\8\\B]+"sv, ""sv, "8B"sv, {{0, 2}}},
      {"[\\x41-\\x43]+"sv, ""sv, "ABCD"sv, {{0, 3}}},
      {"[\\u0061\\cA]+"sv, ""sv, "a\x01"sv, {{0, 2}}},
      {"[\\]\\\\]+"sv, ""sv, "x]\\"sv, {{1, 3}}},
      {"[\\n\\r\\t\\f\\v]+"sv, ""sv, "\n\r\t\f\v"sv, {{0, 5}}},
      {"[.$^(|)*]+"sv, ""sv, "a.$^(|)*"sv, {{1, 8}}},
      {"[\x80-\xff]+"sv, ""sv, "a\x7f\x80\xff"sv, {{2, 4}}},
      {"[\0]"sv, ""sv, "a\0"sv, {{1, 2}}},
      {"[\\/:*?\"><|,;]"sv, ""sv, "ab\\c;"sv, {{4, 5}}},
  });
}

TEST(Language, IgnoreCaseFoldsAsciiLettersOnly) {
  checkCases({
      {"html"sv, "i"sv, "<HtMl>"sv, {{1, 5}}},
      {"[a-c]+"sv, "i"sv, "xAbC"sv, {{1, 4}}},
      {"[^a]"sv, "i"sv, "Ab"sv, {{1, 2}}},
      {"\\x41"sv, "i"sv, "a"sv, {{0, 1}}},
      {"\xc3\xa9"sv, "i"sv, "\xc3\x89"sv, {}},
      {"[\xe0-\xef]"sv, "i"sv, "\xc0"sv, {}},
      {"@"sv, "i"sv, "`"sv, {}},  // 0x40 and 0x60 are no letters
      {"(a)\\1"sv, "i"sv, "aA"sv, {{0, 2}, {0, 1}}},
      {"(\xe9)\\1"sv, "i"sv, "\xe9\xc9"sv, {}},
      {"A"sv, ""sv, "a"sv, {}},
  });
}

TEST(Language, Repetitions) {
  checkCases({
      {"a*"sv, ""sv, "aaa"sv, {{0, 3}}},
      {"a*?"sv, ""sv, "aaa"sv, {{0, 0}}},
      {"a+"sv, ""sv, "baa"sv, {{1, 3}}},
      {"a+?"sv, ""sv, "aaa"sv, {{0, 1}}},
      {"a?"sv, ""sv, "a"sv, {{0, 1}}},
      {"a??"sv, ""sv, "a"sv, {{0, 0}}},
      {"a{2}"sv, ""sv, "aaa"sv, {{0, 2}}},
      {"a{2,}"sv, ""sv, "aaaa"sv, {{0, 4}}},
      {"a{1,2}"sv, ""sv, "aaa"sv, {{0, 2}}},
      {"a{2,3}?"sv, ""sv, "aaaa"sv, {{0, 2}}},
      {"a{2,}?"sv, ""sv, "aaaa"sv, {{0, 2}}},
      {"a{3}"sv, ""sv, "aa"sv, {}},
      {"a{0}"sv, ""sv, "a"sv, {{0, 0}}},
      {"a{0,0}b"sv, ""sv, "ab"sv, {{1, 2}}},
      {"a{010}"sv, ""sv, "aaaaaaaaaaa"sv, {{0, 10}}},
      {"ab+"sv, ""sv, "abbb"sv, {{0, 4}}},
      {"ab+"sv, ""sv, "abab"sv, {{0, 2}}},
      {"(ab)+"sv, ""sv, "ababx"sv, {{0, 4}, {2, 4}}},
      {"(ab){2}"sv, ""sv, "abababx"sv, {{0, 4}, {2, 4}}},
      {"a*ab"sv, ""sv, "aaab"sv, {{0, 4}}},
      {"(a+)(a+)"sv, ""sv, "aaaa"sv, {{0, 4}, {0, 3}, {3, 4}}},
      {"(a+?)(a+)"sv, ""sv, "aaaa"sv, {{0, 4}, {0, 1}, {1, 4}}},
      {"<.*>"sv, ""sv, "<a><b>"sv, {{0, 6}}},
      {"<.*?>"sv, ""sv, "<a><b>"sv, {{0, 3}}},
      {"(a*?)b"sv, ""sv, "aab"sv, {{0, 3}, {0, 2}}},
      {"[^\r\n]+\r\n"sv, ""sv, "ab\rc\r\n"sv, {{3, 6}}},
      {"^*a"sv, ""sv, "ba"sv, {{1, 2}}},
      {"\\b+a"sv, ""sv, "a"sv, {{0, 1}}},
  });
}

TEST(Language, AmongMatchesAtOneOffsetTheBacktrackingOrderDecides) {
  checkCases({
      {"cat|category"sv, ""sv, "category"sv, {{0, 3}}},
      {"(a|ab)(c|bcd)(d*)"sv, ""sv, "abcd"sv, {{0, 4}, {0, 1}, {1, 4}, {4, 4}}},
      {"(a*)(a|b)"sv, ""sv, "aab"sv, {{0, 3}, {0, 2}, {2, 3}}},
      {"a|b|c"sv, ""sv, "xc"sv, {{1, 2}}},
      {"|a"sv, ""sv, "a"sv, {{0, 0}}},
      {"a|"sv, ""sv, "a"sv, {{0, 1}}},
      {"()"sv, ""sv, "x"sv, {{0, 0}, {0, 0}}},
      {"(a)|b"sv, ""sv, "b"sv, {{0, 1}, {-1, -1}}},
      {".*"sv, ""sv, "ab\ncd"sv, {{3, 5}}, 3},
      {".*b"sv, ""sv, "a\nab"sv, {{2, 4}}},  // ".*" is tried at later offsets too
  });
}

TEST(Language, AGroupKeepsItsLastIteration) {
  checkCases({
      {"(a|b)*"sv, ""sv, "ab"sv, {{0, 2}, {1, 2}}},
      {"((a)|b)+"sv, ""sv, "ab"sv, {{0, 2}, {1, 2}, {0, 1}}},
      {"(a*)*b"sv, ""sv, "aaab"sv, {{0, 4}, {0, 3}}},
      {"(a*)+b"sv, ""sv, "b"sv, {{0, 1}, {0, 0}}},
      {"(a|)*b"sv, ""sv, "aab"sv, {{0, 3}, {1, 2}}},
      {"(a?)*"sv, ""sv, "x"sv, {{0, 0}, {-1, -1}}},
      {"(x)?(y)?"sv, ""sv, "y"sv, {{0, 1}, {-1, -1}, {0, 1}}},
  });
}

TEST(Language, Anchors) {
  checkCases({
      {"^a"sv, ""sv, "ba"sv, {}},
      {"^a"sv, ""sv, "a\na"sv, {{0, 1}}},
      {"^a"sv, ""sv, "aa"sv, {}, 1},
      {"^a"sv, "m"sv, "b\na"sv, {{2, 3}}},
      {"^b"sv, "m"sv, "a\nb"sv, {{2, 3}}, 1},
      {"a$"sv, ""sv, "a\n"sv, {}},  // an LF before the end does not count
      {"a$"sv, ""sv, "ba"sv, {{1, 2}}},
      {"a$"sv, "m"sv, "a\nb"sv, {{0, 1}}},
      {"$"sv, "m"sv, "a\nb"sv, {{1, 1}}},  // zero-width before the LF
      {"^$"sv, "m"sv, "a\n\nb"sv, {{2, 2}}},
      {"^$"sv, ""sv, ""sv, {{0, 0}}},
      {"$"sv, ""sv, "ab"sv, {{2, 2}}},
      {"a^b"sv, "m"sv, "a\nb"sv, {}},
      {"^a|b"sv, ""sv, "xb"sv, {{1, 2}}},
      {"b|^a"sv, ""sv, "ab"sv, {{0, 1}}},
      {"(^a)"sv, ""sv, "a"sv, {{0, 1}, {0, 1}}},
      {"x|^"sv, ""sv, "ab"sv, {}, 1},
  });
}

TEST(Language, WordBoundaries) {
  checkCases({
      {"\\bfoo\\b"sv, ""sv, "a foo b"sv, {{2, 5}}},
      {"\\bfoo\\b"sv, ""sv, "afoo foox"sv, {}},
      {"\\bfoo"sv, ""sv, "foo"sv, {{0, 3}}},  // outside the text counts as a non-word byte
      {"foo\\b"sv, ""sv, "foo"sv, {{0, 3}}},
      {"\\B"sv, ""sv, "ab"sv, {{1, 1}}},
      {"\\B"sv, ""sv, ""sv, {{0, 0}}},
      {"\\b"sv, ""sv, ""sv, {}},
      {"\\b"sv, ""sv, "\xe9z"sv, {{1, 1}}},
      {"\\b_"sv, ""sv, "-_"sv, {{1, 2}}},
      {"a\\Bb"sv, ""sv, "ab"sv, {{0, 2}}},
      {"\\b"sv, ""sv, "ab cd"sv, {{2, 2}}, 1},
  });
}

TEST(Language, BackReferences) {
  checkCases({
      {"(a+)b\\1"sv, ""sv, "aabaa"sv, {{0, 5}, {0, 2}}},
      {"(a+)b\\1"sv, ""sv, "aaba"sv, {{1, 4}, {1, 2}}},
      {"(\\w+) \\1"sv, ""sv, "say hello hello"sv, {{4, 15}, {4, 9}}},
      {"(a)|b\\1"sv, ""sv, "b"sv, {}},  // the group took no part
      {"(x)?y\\1"sv, ""sv, "y"sv, {}},
      {"(a\\1)"sv, ""sv, "aa"sv, {}},  // the group is not complete yet
      {"(a|b\\1)+"sv, ""sv, "aba"sv, {{0, 3}, {1, 3}}},
      {"(a*)\\1"sv, ""sv, "aaaa"sv, {{0, 4}, {0, 2}}},
      {"()\\1*x"sv, ""sv, "x"sv, {{0, 1}, {0, 0}}},
      {"(\0\xff)\\1"sv, ""sv, "\0\xff\0\xff"sv, {{0, 4}, {0, 2}}},
      {"(.)(.)(.)(.)(.)(.)(.)(.)(.)\\9"sv, ""sv, "123456789988"sv,
       {{0, 10}, {0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}}},
      {"(a)\\10"sv, ""sv, "aa0"sv, {{0, 3}, {0, 1}}},  // one digit only: \1 then "0"
  });
}

}  // namespace
}  // namespace rak::patterns

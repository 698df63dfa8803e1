// The one UTF-8 decoder: every well-formed length at its edges, every way a
// sequence is ill-formed, and the UTF-16 units a text makes.
#include "common/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rak::utf8 {
namespace {

using namespace std::string_literals;

struct DecodeCase {
  const char* what;
  std::string bytes;
  char32_t codePoint;
  std::size_t length;
  bool valid;
};

// An invalid sequence is its first byte alone.
DecodeCase invalid(const char* what, std::string bytes) {
  const auto first = static_cast<unsigned char>(bytes[0]);
  return {what, std::move(bytes), first, 1, false};
}

TEST(Utf8DecodeTest, DecodesTheFirstSequenceOrRefusesItsFirstByte) {
  const std::vector<DecodeCase> cases = {
      {"NUL", "\0x"s, 0x00, 1, true},
      {"ASCII, the rest left", "ab", 'a', 1, true},
      {"U+007F", "\x7F", 0x7F, 1, true},
      {"U+0080", "\xC2\x80", 0x80, 2, true},
      {"U+00E9 before more", "\xC3\xA9\xC3\xA9", 0xE9, 2, true},
      {"U+07FF", "\xDF\xBF", 0x7FF, 2, true},
      {"U+0800", "\xE0\xA0\x80", 0x800, 3, true},
      {"U+D7FF, below the surrogates", "\xED\x9F\xBF", 0xD7FF, 3, true},
      {"U+E000, above them", "\xEE\x80\x80", 0xE000, 3, true},
      {"U+FFFF", "\xEF\xBF\xBF", 0xFFFF, 3, true},
      {"U+10000", "\xF0\x90\x80\x80", 0x10000, 4, true},
      {"U+1F600", "\xF0\x9F\x98\x80", 0x1F600, 4, true},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
      invalid("continuation byte alone", "\x83"),
      invalid("continuation where a lead is due", "\x80z"),
      invalid("lead of five one bits", "\xF8\x88\x80\x80\x80"),
      invalid("byte 0xFF", "\xFF"),
      invalid("pair cut by the end", "\xC3"),
      invalid("triple cut by the end", "\xE2\x82"),
      invalid("quad cut by the end", "\xF0\x9F\x98"),
      invalid("lead followed by ASCII", "\xC3" "A"),
      invalid("triple broken in its last byte", "\xE2\x82" "A"),
      invalid("lead followed by another lead", "\xC3\xC3\xA9"),
      invalid("overlong pair C0", "\xC0\xAF"),
      invalid("overlong pair C1", "\xC1\xBF"),
      invalid("overlong triple", "\xE0\x9F\xBF"),
      invalid("overlong quad", "\xF0\x8F\xBF\xBF"),
      invalid("first surrogate", "\xED\xA0\x80"),
      invalid("last surrogate", "\xED\xBF\xBF"),
      invalid("above U+10FFFF", "\xF4\x90\x80\x80"),
      invalid("lead F5", "\xF5\x80\x80\x80"),
      invalid("lead F7", "\xF7\xBF\xBF\xBF"),
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Sequence sequence = decode(c.bytes);
    EXPECT_EQ(sequence.valid, c.valid);
    EXPECT_EQ(sequence.length, c.length);
    EXPECT_EQ(static_cast<unsigned>(sequence.codePoint), static_cast<unsigned>(c.codePoint));
  }
}

// A scan goes on one byte after an invalid one: a continuation byte that a
// broken sequence left is refused in its turn.
TEST(Utf8DecodeTest, AScanRestartsAfterAnInvalidByte) {
  std::string_view text = "a\xE2\x82" "A\xC3\xA9";
  std::vector<std::size_t> lengths;
  std::vector<bool> valid;
  while (!text.empty()) {
    const Sequence sequence = decode(text);
    lengths.push_back(sequence.length);
    valid.push_back(sequence.valid);
    text.remove_prefix(sequence.length);
  }
  EXPECT_EQ(lengths, (std::vector<std::size_t>{1, 1, 1, 1, 2}));
  EXPECT_EQ(valid, (std::vector<bool>{true, false, false, true, true}));
}

TEST(Utf16Test, CountsAndEncodesUnits) {
  struct Case {
    std::string text;
    std::u16string units;
  };
  const std::vector<Case> cases = {
      {"", u""},
      {"a\\b", u"a\\b"},
      {"caf\xC3\xA9", u"caf\u00E9"},
      {"\xE6\x97\xA5\xEF\xBF\xBF", u"\u65E5\uFFFF"},
      {"\xF0\x90\x80\x80", u"\xD800\xDC00"},
      {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
      {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf16Length(c.text), c.units.size()) << c.text;
    std::u16string encoded;
    for (std::string_view rest = c.text; !rest.empty();) {
      const Sequence sequence = decode(rest);
      char16_t units[2];
      const std::size_t count = encodeUtf16(sequence.codePoint, units);
      EXPECT_EQ(count, utf16Length(sequence.codePoint));
      encoded.append(units, count);
      rest.remove_prefix(sequence.length);
    }
    EXPECT_EQ(encoded, c.units) << c.text;
  }
  // Each byte outside a valid sequence counts as one unit.
  EXPECT_EQ(utf16Length("\xFF\xE2\x82" "a"), 4u);
}

}  // namespace
}  // namespace rak::utf8

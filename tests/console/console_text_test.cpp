// Names from outside as a terminal shows them: escaped, and cut to a width.
#include "console/terminal_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rak::console {
namespace {

using namespace std::string_literals;

TEST(TerminalSafeTextTest, EscapesEveryByteThatCouldSteerTheTerminal) {
  struct Case {
    std::string bytes;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"cache\\sub\\a.dat", "cache\\sub\\a.dat"},
      {"caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80"},
      {"\x1b[31mred\x1b]0;title\x07", "\\x1b[31mred\\x1b]0;title\\x07"},
      {"a\tb\r\n\0c"s, "a\\x09b\\x0d\\x0a\\x00c"},
      {"\x7f", "\\x7f"},
      {"\xc2\x9b" "2J", "\\u009b2J"},                          // C1 CSI, as UTF-8
      {"abc\xe2\x80\xaetxt.exe", "abc\\u202etxt.exe"},         // right-to-left override
      {"\xe2\x81\xa6x\xe2\x81\xa9", "\\u2066x\\u2069"},        // isolates
      {"\xff\xfe", "\\xff\\xfe"},                              // no UTF-8 at all
      {"a\xc3", "a\\xc3"},                                     // cut short
      {"\xc0\xaf", "\\xc0\\xaf"},                              // overlong "/"
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                     // a surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},            // beyond U+10FFFF
      {"\xe6\x97", "\\xe6\\x97"},                              // a three-byte lead cut short
  };
  for (const Case& c : cases) EXPECT_EQ(terminalSafeText(c.bytes), c.shown) << c.shown;
}

TEST(ShownNameTest, KeepsTheEndAndNeverSplitsACharacterOrAnEscape) {
  struct Case {
    std::string name;
    std::size_t columns;
    std::string shown;
  };
  const std::string e = "\xc3\xa9";                    // one column, two bytes
  const std::string wide = "\xe6\x97\xa5";             // two columns
  const std::string combining = "e\xcc\x81";           // e and a combining acute: one column
  const std::vector<Case> cases = {
      {"abc", 3, "abc"},
      {"abcdefghij", 6, "...hij"},
      {e + e + e + e + e, 5, e + e + e + e + e},
      {e + e + e + e + e, 4, "..." + e},
      {wide + wide + wide, 6, wide + wide + wide},
      {wide + wide + wide, 5, "..." + wide},
      {wide + wide + wide, 4, "..."},
      {"\x01\x02", 8, "\\x01\\x02"},
      {"\x01\x02", 7, "...\\x02"},
      {"\x01\x02", 6, "..."},
      {combining + combining, 2, combining + combining},
      {"abcdef", 3, "..."},
      {"abcdef", 2, ".."},
      {"abcdef", 0, ""},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shownName(c.name, c.columns), c.shown) << terminalSafeText(c.name) << " in "
                                                     << c.columns;
  }
}

}  // namespace
}  // namespace rak::console

// The wildcards of a search, matched on the bytes of a name: "*" any bytes,
// "?" one character, everything else itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fs/wildcard.h"

namespace rak::fs {
namespace {

struct WildcardCase {
  std::string name;
  std::string pattern;
  bool matches;
};

TEST(Wildcards, StarTakesAnyBytesAndQuestionMarkOneCharacter) {
  const std::vector<WildcardCase> cases = {
      {"only.dat", "*.dat", true},
      {"only.dat", "onl?.dat", true},
      {"only.dat", "o*y.d?t", true},
      {"only.dat", "only.dat*", true},
      {"only.dat", "*", true},
      {"", "*", true},
      {"", "", true},
      {"", "?", false},
      {"only.dat", "?.dat", false},
      {"only.dat", "only?.dat", false},
      {"only.dat", "*.png", false},
      {"only.dat", "ONLY.DAT", false},  // bytes, not letters in either case
      {"caf\xC3\xA9.txt", "caf?.txt", true},  // "?" takes the whole two-byte character
      {"caf\xC3\xA9.txt", "caf??.txt", false},
      {"\xF0\x9F\x98\x80x", "?x", true},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*c", false},  // no blow-up
      {"abcabd", "*abd", true},
      {"a*b", "a\\*b", false},  // no escapes
  };
  for (const WildcardCase& c : cases) {
    EXPECT_EQ(matchesWildcards(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
  }
}

}  // namespace
}  // namespace rak::fs

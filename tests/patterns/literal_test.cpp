// The literal finder under the prefix and required-bytes searches, against
// the plain search of the standard library. Small alphabets make the first-
// and-last-byte filter meet many candidates that fail in the middle, and
// the text lengths put needles across every position of a 16-byte block and
// at the very end.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "patterns/prog.h"

namespace rak::patterns {
namespace {

std::string randomBytes(std::mt19937& random, std::size_t length, int alphabet) {
  std::uniform_int_distribution<int> pick(0, alphabet - 1);
  std::string bytes(length, '\0');
  for (char& byte : bytes) byte = static_cast<char>('a' + pick(random));
  return bytes;
}

TEST(FindLiteral, AgreesWithThePlainSearch) {
  std::mt19937 random(20261220);
  const std::size_t needleLengths[] = {1, 2, 3, 7, 15, 16, 17, 63, 64, 65, 100};
  for (int alphabet : {2, 3, 26}) {
    for (std::size_t needleLength : needleLengths) {
      for (int round = 0; round < 40; ++round) {
        const std::string text = randomBytes(random, 1 + random() % 300, alphabet);
        // Half the needles are cut from the text, so that they occur.
        std::string needle = randomBytes(random, needleLength, alphabet);
        if (round % 2 == 0 && text.size() >= needleLength) {
          needle = text.substr(random() % (text.size() - needleLength + 1), needleLength);
        }
        for (std::size_t from : {std::size_t{0}, std::size_t{1}, text.size() / 2, text.size()}) {
          EXPECT_EQ(findLiteral(text, from, needle), std::string_view(text).find(needle, from))
              << "text " << text << " needle " << needle << " from " << from;
        }
      }
    }
  }
}

TEST(FindLiteral, SeesEveryByteValueAndTheTextsEnd) {
  std::string text(256, '\0');  // every byte value once
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 7);
  for (std::size_t at = 0; at + 5 <= text.size(); ++at) {
    const std::string needle = text.substr(at, 5);
    EXPECT_EQ(findLiteral(text, 0, needle), std::string_view(text).find(needle)) << at;
  }
  EXPECT_EQ(findLiteral(text, 0, text.substr(text.size() - 2)), text.size() - 2);
  EXPECT_EQ(findLiteral("abc", 4, "c"), std::string_view::npos);
  EXPECT_EQ(findLiteral("abc", 2, "bc"), std::string_view::npos);
}

}  // namespace
}  // namespace rak::patterns

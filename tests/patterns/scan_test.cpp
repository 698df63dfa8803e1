// The literal finder under the prefix and required-bytes searches, against
// the plain search of the standard library. Small alphabets make the first-
// and-last-byte filter meet many candidates that fail in the middle, and
// the text lengths put needles across every position of a 16-byte block and
// at the very end.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "patterns/literal_set.h"
#include "patterns/scan.h"
#include "patterns/vector_scan.h"
#include "span_helpers.h"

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
          const std::size_t expected = std::string_view(text).find(needle, from);
          EXPECT_EQ(findLiteral(text, from, needle), expected)
              << "text " << text << " needle " << needle << " from " << from;
          EXPECT_EQ(findLongLiteral(text, from, needle), expected)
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

// Needles past the vector filter's length whose prefixes recur in them and
// in the text, the shapes that make a plain search compare the needle anew
// at every offset: the search must still find the first occurrence.
TEST(FindLiteral, LongNeedlesThatRecurInThemselves) {
  const std::string as(99, 'a');
  std::string abs;
  for (int k = 0; k < 50; ++k) abs += "ab";
  const struct {
    std::string text;
    std::string needle;
  } cases[] = {
      {std::string(100000, 'a') + as + "b", as + "b"},
      {std::string(100000, 'a'), as + "b"},
      {abs + abs + "a" + abs + "c", abs + "c"},
      {"xx" + as + "a" + as + "b", as + "a" + as + "b"},
  };
  for (const auto& c : cases) {
    const std::size_t expected = std::string_view(c.text).find(c.needle);
    EXPECT_EQ(findLiteral(c.text, 0, c.needle), expected)
        << c.needle.size() << "-byte needle in " << c.text.size() << " bytes";
    // The search findLiteral takes where the C library has no linear one.
    EXPECT_EQ(findLongLiteral(c.text, 0, c.needle), expected)
        << c.needle.size() << "-byte needle in " << c.text.size() << " bytes";
  }
}

// ---- every set of scan loops this CPU runs (byte loops, SSE2, AVX2), against
// plain references. Texts run past several 32-byte blocks, so that hits fall
// on every lane, across block edges and in the bytes left after the last block.

const std::uint8_t* bytesOf(std::string_view text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

char lowerAscii(char c) { return static_cast<char>(foldAscii(static_cast<std::uint8_t>(c))); }

// The plain case-blind search: both sides lowered, byte by byte.
std::size_t foldedFind(std::string_view text, std::size_t from, std::string_view needle) {
  for (std::size_t at = from; at + needle.size() <= text.size(); ++at) {
    bool all = true;
    for (std::size_t k = 0; k < needle.size() && all; ++k)
      all = lowerAscii(text[at + k]) == needle[k];
    if (all) return at;
  }
  return std::string_view::npos;
}

// Letters in both cases, their neighbours in the code table ('@', '[', '`',
// '{'), and bytes that differ from a letter by 0x20 or 0x80 only.
std::string caseRichBytes(std::mt19937& random, std::size_t length) {
  static const std::string alphabet = "aAbB@[`{\x01\xC1\xE1";
  std::string bytes(length, '\0');
  for (char& byte : bytes) byte = alphabet[random() % alphabet.size()];
  return bytes;
}

TEST(ScanKernels, FindTheNeedleExactlyAndCaseBlind) {
  std::mt19937 random(8);
  for (const ScanKernels& kernels : availableScanKernels()) {
    for (std::size_t needleLength : {1u, 2u, 3u, 5u, 16u, 17u, 32u, 33u, 64u}) {
      for (int round = 0; round < 60; ++round) {
        const std::string text = caseRichBytes(random, needleLength + random() % 160);
        std::string needle = caseRichBytes(random, needleLength);
        if (round % 2 == 0) needle = text.substr(random() % (text.size() - needleLength + 1), needleLength);
        std::string lowered = needle;
        for (char& c : lowered) c = lowerAscii(c);
        for (std::size_t from : {std::size_t{0}, std::size_t{1}, text.size() - needleLength}) {
          EXPECT_EQ(kernels.findNeedle(bytesOf(text), text.size(), from, makeEdgeNeedle(needle, false)),
                    std::string_view(text).find(needle, from))
              << kernels.name << " exact " << needle << " in " << text << " from " << from;
          EXPECT_EQ(kernels.findNeedle(bytesOf(text), text.size(), from, makeEdgeNeedle(lowered, true)),
                    foldedFind(text, from, lowered))
              << kernels.name << " folded " << lowered << " in " << text << " from " << from;
        }
      }
    }
  }
}

TEST(ScanKernels, FindTheFirstByteInOrOutsideAFewBytes) {
  struct Case {
    std::string few;  // three bytes, repeated where the set is smaller
    std::string inside;
  };
  const std::vector<Case> cases = {
      {std::string("\r\n\0", 3), "\r\n"}, {"\n\r\r", "\n\r"}, {"xxx", "x"}, {"\xFF\x80\x7F", "\x80"}};
  for (const ScanKernels& kernels : availableScanKernels()) {
    for (const Case& c : cases) {
      const auto* few = bytesOf(c.few);
      for (std::size_t length = 0; length <= 140; ++length) {
        for (std::size_t hit = 0; hit <= length; hit += 1 + hit / 8) {
          // A text of bytes outside the set with one inside at `hit`, and
          // its mirror image for the scan that stops outside the set.
          std::string outsideText(length, 'a');
          std::string insideText(length, c.inside[0]);
          for (std::size_t k = 0; k < length; ++k) insideText[k] = c.inside[k % c.inside.size()];
          if (hit < length) {
            outsideText[hit] = c.few[hit % 3];
            insideText[hit] = 'a';
          }
          for (std::size_t from : {std::size_t{0}, std::min(hit, std::size_t{3})}) {
            EXPECT_EQ(kernels.findByteOf(bytesOf(outsideText), from, length, few, false), hit)
                << kernels.name << " length " << length << " from " << from;
            EXPECT_EQ(kernels.findByteOf(bytesOf(insideText), from, length, few, true), hit)
                << kernels.name << " length " << length << " from " << from;
          }
        }
      }
    }
  }
}

// Every literal that starts at the first offset where any does, by brute force.
LiteralHit plainFindAny(const std::vector<std::string>& literals, std::string_view text,
                        std::size_t from) {
  for (std::size_t at = from; at < text.size(); ++at) {
    std::uint32_t found = 0;
    for (std::size_t k = 0; k < literals.size(); ++k)
      if (text.substr(at).starts_with(literals[k])) found |= std::uint32_t{1} << k;
    if (found) return {at, found};
  }
  return {};
}

TEST(ScanKernels, FindEveryOccurrenceOfSeveralLiterals) {
  std::mt19937 random(31);
  // Literals that share first bytes, last bytes, or begin one another; sets
  // of one to all of them, as the loops may be cut for each count.
  const std::string_view all[] = {"ab", "aab", "b", "ba=", "a=b=a", "bbbbbbbbbbbbbbbbbbba", "=a"};
  for (std::size_t count = 1; count <= std::size(all); ++count) {
    for (const ScanKernels& kernels : availableScanKernels()) {
      const LiteralSet set = makeLiteralSet(std::span(all).first(count));
      for (int round = 0; round < 100; ++round) {
        std::string text = randomBytes(random, random() % 200, 3);
        for (char& c : text) c = c == 'c' ? '=' : c;
        std::vector<LiteralHit> found, expected;
        for (LiteralHit hit = kernels.findAnyLiteral(bytesOf(text), text.size(), 0, set);
             hit.offset != std::string_view::npos;
             hit = kernels.findAnyLiteral(bytesOf(text), text.size(), hit.offset + 1, set))
          found.push_back(hit);
        for (LiteralHit hit = plainFindAny(set.literals, text, 0); hit.offset != std::string_view::npos;
             hit = plainFindAny(set.literals, text, hit.offset + 1))
          expected.push_back(hit);
        ASSERT_EQ(found.size(), expected.size()) << kernels.name << " " << text;
        for (std::size_t k = 0; k < found.size(); ++k) {
          EXPECT_EQ(found[k].offset, expected[k].offset) << kernels.name << " " << text;
          EXPECT_EQ(found[k].literals, expected[k].literals) << kernels.name << " " << text;
        }
      }
    }
  }
}

TEST(LiteralSet, RefusesEmptyLiteralsAndTooManyOfThem) {
  EXPECT_THROW(makeLiteralSet({"a", ""}), std::invalid_argument);
  const std::vector<std::string_view> many(kMaxLiterals + 1, "x");
  EXPECT_THROW(makeLiteralSet(many), std::invalid_argument);
  EXPECT_NO_THROW(makeLiteralSet(std::span(many).first(kMaxLiterals)));
  EXPECT_EQ(findAnyLiteral(makeLiteralSet({"ab"}), "xab", 3).offset, std::string_view::npos);
  EXPECT_EQ(findAnyByte("abc", 0, ""), 3u);
  EXPECT_EQ(findAnyByte("abc", 5, "c"), 3u);
}

TEST(RunScanner, CountsTheSameRunInEveryMode) {
  std::mt19937 random(5);
  ByteSet notLineEnd = ByteSet::all();  // "[^\r\n]": stops at CR, LF and NUL
  notLineEnd.remove('\r');
  notLineEnd.remove('\n');
  notLineEnd.remove(0);
  ByteSet lineEnds;  // "[\n\r]"
  lineEnds.add('\r');
  lineEnds.add('\n');
  const std::vector<ByteSet> sets = {notLineEnd, lineEnds, ByteSet::all(), ByteSet::single('a'),
                                     ByteSet::wordBytes(), ByteSet{}};
  for (const ByteSet& set : sets) {
    const RunScanner scanner = makeRunScanner(set);
    for (int round = 0; round < 200; ++round) {
      std::string text(random() % 120, '\0');
      // Mostly members, so that runs are long.
      for (char& c : text) c = static_cast<char>(random() % 8 != 0 ? 'a' + random() % 3 : "\r\n\0x"[random() % 4]);
      if (set == lineEnds)
        for (char& c : text) c = random() % 8 != 0 ? "\r\n"[random() % 2] : c;
      const std::size_t pos = text.empty() ? 0 : random() % text.size();
      const std::size_t limit = random() % 2 ? text.size() : random() % 50;
      std::size_t expected = 0;
      while (pos + expected < text.size() && expected < limit &&
             set.has(static_cast<std::uint8_t>(text[pos + expected])))
        ++expected;
      EXPECT_EQ(scanRun(scanner, text, pos, limit), expected) << text;
    }
  }
}

// Case-blind prefixes through the whole search, against the Pike VM, which
// uses no prefix at all.
TEST(FoldedPrefix, FindsWhatThePlainMatcherFinds) {
  std::mt19937 random(77);
  const std::vector<std::string> patterns = {"html", "<html", "a[bB]", "@b\\[", "ab+", "(aB)b",
                                             std::string(70, 'a') + "b"};
  // Without "i", classes of a letter's two cases make a case-blind prefix
  // too, beside letters that must stand in one case.
  const std::vector<std::string> exactCasePatterns = {"A[bB]", "[aA]B", "[hH]TML", "@[bB]A+"};
  const std::pair<const std::vector<std::string>*, const char*> lists[] = {
      {&patterns, "i"}, {&exactCasePatterns, ""}};
  for (const auto& [list, attributes] : lists) {
    for (const std::string& pattern : *list) {
      RegExp automatic(pattern, attributes);
      RegExp reference(pattern, attributes);
      for (int round = 0; round < 200; ++round) {
        std::string text = caseRichBytes(random, random() % 150);
        if (round % 3 == 0) text.insert(random() % (text.size() + 1), "<HtMl" + std::string(70, 'A') + "B");
        if (round % 3 == 1) text.insert(random() % (text.size() + 1), "@bAaBHTMLhTML");
        for (std::size_t from : {std::size_t{0}, text.size() / 3}) {
          EXPECT_EQ(testing::searchSpans(automatic, Strategy::Automatic, text, from),
                    testing::searchSpans(reference, Strategy::PikeVm, text, from))
              << pattern << " in " << text << " from " << from;
        }
      }
    }
  }
}

}  // namespace
}  // namespace rak::patterns

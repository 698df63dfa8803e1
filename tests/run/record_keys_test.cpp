// The one-pass key search against the pattern operations it stands for:
// findPattern for "STATUS=", then the last match of forEachMatch over
// "KEY=[^\r\n]+", with "KEY=" taken off the front of a header value; and
// the header lines it finds, cut together, against replacePattern removing
// "KEY=([^\r\n]+)\r\n" key after key. The texts are random pieces rich in
// the keys, in near misses of them ("URL", "UR=", "URL=URL="), in CR, LF
// and NUL, and in long values; each is scanned whole and in blocks of
// several sizes, as a record is read, behind a four-byte prefix.
#include "run/record_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "patterns/regexp.h"
#include "run/record.h"
#include "run/record_keys_scan.h"

namespace rak::run {
namespace {

using namespace std::string_literals;

// ---- the reference: the record checks as pattern operations

std::optional<std::string> statusByPatterns(std::string_view text) {
  if (patterns::findPattern(text, "STATUS=") < 0) return std::nullopt;
  std::string_view last;
  patterns::forEachMatch(text, "STATUS=[^\r\n]+", [&last](std::string_view match) {
    last = match;
    return true;
  });
  return std::string(last);
}

std::string valueByPatterns(std::string_view text, std::string_view key) {
  const std::string keyAndEquals = std::string(key) + "=";
  std::string_view last;
  patterns::forEachMatch(text, keyAndEquals + "[^\r\n]+", [&last](std::string_view match) {
    last = match;
    return true;
  });
  if (last.empty()) return {};
  return patterns::replacePattern(last, keyAndEquals, "");
}

// ---- the texts

std::string randomText(std::mt19937& random) {
  static const std::vector<std::string> pieces = {
      "STATUS=", "ContentType=", "LastModified=", "URL=", "Referer=",
      "STATUS=404", "URL=http://h/a.jpg", "Referer=s://h/d/p",
      "URL", "UR=", "URL=URL=", "RL=", "STATUS", "TATUS=", "Content", "Type=", "Referer",
      "LastModified", "=", "x", "ab", " ", "\xFF\x80", "\r", "\n", "\r\n", "\0"s, "\0\r"s};
  std::string text;
  const std::size_t count = random() % 40;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t roll = random() % 50;
    if (roll == 0) {
      text.append(std::string(100 + random() % 3000, 'v'));  // a long value
    } else {
      text.append(pieces[random() % pieces.size()]);
    }
  }
  return text;
}

std::string bodyByPatterns(std::string text) {
  for (std::size_t header = 0; header < kHeaderKeyCount; ++header) {
    text = patterns::replacePattern(text, std::string(kRecordKeys[header + 1]) + "([^\r\n]+)\r\n", "");
  }
  return text;
}

// The text behind a prefix (which holds keys of its own, never counted),
// scanned as it comes in blocks of `block` bytes, or whole when 0.
KeyScan scanInBlocks(std::string_view file, std::size_t block) {
  KeyScan scan = startKeyScan(4);
  for (std::size_t read = block; block != 0 && read < file.size(); read += block) {
    scanKeys(scan, file.substr(0, read));
  }
  finishKeyScan(scan, file);
  return scan;
}

void expectSameAsPatterns(std::string_view text) {
  const RecordKeys keys = findRecordKeys(text);
  const std::optional<std::string> status = statusByPatterns(text);
  const std::string file = "URL=" + std::string(text);
  RunPatterns patterns = compileRunPatterns();
  const std::string body = bodyByPatterns(std::string(text));
  for (const std::size_t block : {0, 1, 2, 7, 1000}) {
    SCOPED_TRACE("in blocks of " + std::to_string(block));
    const KeyScan scan = scanInBlocks(file, block);
    const RecordKeys inBlocks = recordKeysOf(scan, file);
    EXPECT_EQ(inBlocks.status, keys.status);
    EXPECT_EQ(inBlocks.header.contentType, keys.header.contentType);
    EXPECT_EQ(inBlocks.header.lastModified, keys.header.lastModified);
    EXPECT_EQ(inBlocks.header.url, keys.header.url);
    EXPECT_EQ(inBlocks.header.referer, keys.header.referer);
    std::string buffer = file.substr(4);
    const std::span<char> cut =
        removeHeaderLines(std::span<char>(buffer), headerLinesFound(scan), patterns);
    EXPECT_EQ(std::string_view(cut.data(), cut.size()), body);
  }
  EXPECT_EQ(keys.status, status);
  const std::string expected[] = {valueByPatterns(text, "ContentType"),
                                  valueByPatterns(text, "LastModified"),
                                  valueByPatterns(text, "URL"), valueByPatterns(text, "Referer")};
  const std::string_view found[] = {keys.header.contentType, keys.header.lastModified,
                                    keys.header.url, keys.header.referer};
  const char* const names[] = {"ContentType", "LastModified", "URL", "Referer"};
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(found[k], expected[k]) << names[k];
}

TEST(RecordKeys, AgreeWithThePatternOperationsOnRandomTexts) {
  std::mt19937 random(20261221);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = randomText(random);
    SCOPED_TRACE(::testing::PrintToString(text));
    expectSameAsPatterns(text);
    if (HasFailure()) return;
  }
}

TEST(RecordKeys, AgreeWithThePatternOperationsOnTheEdgeCases) {
  const std::vector<std::string> texts = {
      "",
      "STATUS=",
      "STATUS=\r\n",
      "STATUS=\0x"s,
      "xSTATUS=4\0" "04"s,
      "STATUS=404\r\nSTATUS=500",
      "STATUS=STATUS=\r\nSTATUS=",
      "URL=URL=x",
      "URL=URL=\r\nURL=",
      "URL=a\r\nURL=\r\n",
      "URL=a\nURL=b\rURL=\0URL=c"s,
      "UR=URLURL=x",
      "ContentType=LastModified=URL=Referer=v",
      "Referer=a" + std::string(70000, 'b') + "\r\nReferer=",
      "URL=" + std::string(100000, 'v'),
      "\r\n\r\nURL=\x80\xFF",
      // Dense in "=": the search hands a stretch to the five-key filter,
      // and takes over again after it.
      std::string(100, '=') + "URL=a\r\n" + std::string(70000, 'x') + "Referer=r" +
          std::string(20, '=') + "URL=b",
      [] {
        std::string text;
        for (int k = 0; k < 50; ++k) text += "x=URL=";
        return text + "STATUS=1" + std::string(66000, 'v') + "URL=c";
      }(),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(::testing::PrintToString(text.substr(0, 80)));
    expectSameAsPatterns(text);
  }
}

// Every loop this CPU runs finds the "=" that the byte loop finds, and the
// first CR, LF or NUL, wherever the range starts and ends against the
// loops' steps.
TEST(KeyScanLoops, FindTheEqualsTheByteLoopFinds) {
  KeyBefore before{};
  for (const std::string_view key : kRecordKeys) {
    before[static_cast<std::uint8_t>(key[key.size() - 2])] = 1;
  }
  const auto byBytes = [&](std::string_view text, std::size_t from, std::size_t end) {
    for (; from < end; ++from) {
      if (text[from] == '=' && before[static_cast<std::uint8_t>(text[from - 1])] != 0) return from;
    }
    return end;
  };
  // 0xBD: "=" with its top bit set; 0x8D and 0x8A: CR and LF likewise.
  const std::string alphabet("==SedLrx\0\xbd\r\n\x8d\x8a", 14);
  // Dense texts, and longer sparse ones whose first key's "=" may stand in
  // any of the steps that the widest loop tests at once.
  struct Density {
    std::size_t oneIn;
    std::size_t longest;
  };
  const Density densities[] = {{4, 400}, {150, 1200}};
  std::mt19937 random(20261221);
  for (const KeyScanLoop& loop : availableKeyScanLoops()) {
    for (const auto [oneIn, longest] : densities) {
      SCOPED_TRACE(std::string(loop.name) + ", one byte in " + std::to_string(oneIn));
      for (int round = 0; round < 20000; ++round) {
        std::string text(1 + random() % longest, 'x');
        for (char& byte : text) {
          byte = random() % oneIn == 0 ? alphabet[random() % alphabet.size()] : 'x';
        }
        const std::size_t from = 1 + random() % text.size();
        const std::size_t end = from + random() % (text.size() - from + 1);
        ASSERT_EQ(loop.next(text.data(), from, end, before), byBytes(text, from, end))
            << ::testing::PrintToString(text) << " from " << from << " to " << end;
        ASSERT_EQ(loop.nextStop(text.data(), from, end),
                  std::min(end, text.find_first_of(std::string_view("\r\n\0", 3), from)))
            << ::testing::PrintToString(text) << " from " << from << " to " << end;
      }
    }
  }
}

}  // namespace
}  // namespace rak::run

#include "run/record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "fs/file.h"
#include "patterns/regexp.h"
#include "run/record_keys.h"
#include "temp_folder.h"

namespace rak::run {
namespace {

using namespace std::string_literals;

std::string_view asView(std::span<const char> bytes) { return {bytes.data(), bytes.size()}; }

// ---- reading in blocks

using RecordReadTest = testing::TempFolderTest;

TEST_F(RecordReadTest, ReadsEveryByteWhateverTheLength) {
  for (std::size_t length : {0u, 1u, 3u, 4u, 999u, 1000u, 1001u, 2000u, 2500u, 70001u}) {
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i * 7 + 1);
    testing::writeFile("record.dat", bytes);
    fs::File file("record.dat", fs::FileMode::ReadExisting);
    RecordBytes record = readRecordBytes(file);
    EXPECT_EQ(asView(record.bytes()), bytes) << "length " << length;
  }
}

TEST(RecordTextTest, StartsAfterTheFourBytePrefix) {
  struct Case {
    std::string file;
    std::optional<std::string> text;
  };
  const std::vector<Case> cases = {
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"abcd", ""},
      {"\0\0\0\0x\0y"s, "x\0y"s},
  };
  for (const Case& c : cases) {
    std::string file = c.file;
    const std::optional<std::span<char>> text = recordText(std::span<char>(file));
    ASSERT_EQ(text.has_value(), c.text.has_value()) << c.file;
    if (text) {
      EXPECT_EQ(asView(*text), *c.text);
    }
  }
}

// ---- status

struct StatusCase {
  std::string text;
  std::optional<std::string> status;
};

class StatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusTest, IsTheLastStatusLine) {
  EXPECT_EQ(findRecordKeys(GetParam().text).status, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StatusTest,
    ::testing::Values(
        StatusCase{"URL=a\r\nReferer=b\r\n\r\nbody", std::nullopt},
        StatusCase{"Status=404\r\nstatus=1", std::nullopt},
        StatusCase{"URL=a\r\nSTATUS=404\r\nbody", "STATUS=404"},
        StatusCase{"STATUS=404\r\nSTATUS=500\r\n", "STATUS=500"},
        StatusCase{"URL=a\r\n\r\nthe body says STATUS=ok", "STATUS=ok"},
        StatusCase{"STATUS=\r\n", ""},
        StatusCase{"STATUS=", ""},
        StatusCase{"STATUS=4\0" "04"s, "STATUS=4"},
        StatusCase{"STATUS=\r\nSTATUS=2 x\n", "STATUS=2 x"},
        StatusCase{"STATUS=\xff\x80\r\n", "STATUS=\xff\x80"}));

// ---- header values

struct ValueCase {
  std::string text;
  std::string key;
  std::string value;
};

class HeaderValueTest : public ::testing::TestWithParam<ValueCase> {};

// The value `key` names in `header`.
std::string_view valueOf(const RecordHeader& header, std::string_view key) {
  if (key == "ContentType") return header.contentType;
  if (key == "LastModified") return header.lastModified;
  if (key == "URL") return header.url;
  return header.referer;
}

TEST_P(HeaderValueTest, IsTheLastLineOfTheKey) {
  EXPECT_EQ(valueOf(findRecordKeys(GetParam().text).header, GetParam().key), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, HeaderValueTest,
    ::testing::Values(
        ValueCase{"ContentType=image/png\r\nURL=u\r\n", "ContentType", "image/png"},
        ValueCase{"URL=a\r\nURL=b\r\nbody", "URL", "b"},
        ValueCase{"URL=a\r\n\r\nbody URL=late", "URL", "late"},
        ValueCase{"ContentType=\r\n", "ContentType", ""},
        ValueCase{"URL=a\nReferer=b\n", "Referer", "b"},
        ValueCase{"URL=a b \r\n", "URL", "a b "},
        ValueCase{"URL=a\0b\r\n"s, "URL", "a"},
        ValueCase{"MyURL=x\r\n", "URL", "x"},
        ValueCase{"url=x\r\n", "URL", ""},
        ValueCase{"URL=x=URL=y", "URL", "x=URL=y"},
        ValueCase{"LastModified=Mon, 01 Jan 2024", "LastModified", "Mon, 01 Jan 2024"}));

TEST(HeaderTest, ReadsAllFourKeys) {
  const RecordHeader header =
      findRecordKeys("ContentType=text/css\r\nLastModified=then\r\nURL=u/a.css\r\nReferer=r\r\n")
          .header;
  EXPECT_EQ(header.contentType, "text/css");
  EXPECT_EQ(header.lastModified, "then");
  EXPECT_EQ(header.url, "u/a.css");
  EXPECT_EQ(header.referer, "r");
}

TEST(HeaderTest, WarnsAboutEachEmptyValueInKeyOrder) {
  struct Case {
    RecordHeader header;
    std::string log;
  };
  const std::vector<Case> cases = {
      {{"t", "m", "u", "r"}, ""},
      {{"", "", "", ""},
       "WARNING: [p] RAK Contains No ContentType\r\n"
       "WARNING: [p] RAK Contains No LastModified\r\n"
       "WARNING: [p] RAK Contains No URL\r\n"
       "WARNING: [p] RAK Contains No Referer\r\n"},
      {{"t", "", "u", ""},
       "WARNING: [p] RAK Contains No LastModified\r\n"
       "WARNING: [p] RAK Contains No Referer\r\n"},
  };
  for (const Case& c : cases) {
    ErrorLog log;
    const std::size_t warnings = logMissingHeaderValues(log, "p", c.header);
    EXPECT_EQ(log.text, c.log);
    EXPECT_EQ(warnings, static_cast<std::size_t>(std::count(c.log.begin(), c.log.end(), '\n')));
  }
}

// ---- header removal

// The in-place removal must give what replacePattern gives.
TEST(RemoveFirstMatchTest, GivesWhatReplacingWithNothingGives) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"URL=a\r\nbody", "URL=([^\r\n]+)\r\n"},
      {"head\r\nURL=a\r\nbody", "URL=([^\r\n]+)\r\n"},
      {"URL=\r\nURL=b\r\nbody", "URL=([^\r\n]+)\r\n"},
      {"no key here", "URL=([^\r\n]+)\r\n"},
      {"xyz URL=a\r\n", "URL=([^\r\n]+)\r\n"},
      {"", "URL=([^\r\n]+)\r\n"},
      {"aXbXc", "X"},
  };
  for (const auto& [text, pattern] : cases) {
    std::string buffer = text;
    const std::span<char> result = removeFirstMatch({buffer.data(), buffer.size()}, pattern);
    EXPECT_EQ(asView(result), patterns::replacePattern(text, pattern, "")) << text;
  }
}

struct RemovalCase {
  std::string text;
  std::string body;
};

class HeaderRemovalTest : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(HeaderRemovalTest, LeavesTheBody) {
  std::string buffer = GetParam().text;
  EXPECT_EQ(asView(removeHeaderLines({buffer.data(), buffer.size()})), GetParam().body);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, HeaderRemovalTest,
    ::testing::Values(
        RemovalCase{"ContentType=t\r\nLastModified=m\r\nURL=u\r\nReferer=r\r\nBODY",
                    "BODY"},
        RemovalCase{"Referer=r\r\nURL=u\r\nX-Other=1\r\nBODY", "X-Other=1\r\nBODY"},
        // Only the first line of a key goes; the second heads the body.
        RemovalCase{"URL=a\r\nURL=b\r\nBODY", "URL=b\r\nBODY"},
        // A line without a value byte stays, and a later one goes instead.
        RemovalCase{"ContentType=\r\nBODY ContentType=x\r\n!", "ContentType=\r\nBODY !"},
        RemovalCase{"URL=a\nReferer=b\nBODY", "URL=a\nReferer=b\nBODY"},
        RemovalCase{"URL=a\0b\r\nBODY URL=c\r\n"s, "URL=a\0b\r\nBODY "s},
        // Each removal searches what the earlier ones left.
        RemovalCase{"URContentType=t\r\nL=u\r\nBODY", "BODY"},
        RemovalCase{"", ""}));

// ---- the HTML test

struct HtmlCase {
  std::string body;
  bool html;
};

class HtmlTest : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(HtmlTest, LooksAtTheFirstTenBytes) {
  EXPECT_EQ(bodyLooksLikeHtml(GetParam().body), GetParam().html) << GetParam().body;
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, HtmlTest,
    ::testing::Values(HtmlCase{"<html><body>", true}, HtmlCase{"<HtMl>", true},
                      HtmlCase{"<!DOCTYPE html>", false}, HtmlCase{"012345html", true},
                      HtmlCase{"0123456html", false}, HtmlCase{"\x89PNG\r\n\x1a\nhtml", false},
                      // Bodies shorter than ten bytes are tested whole.
                      HtmlCase{"html", true}, HtmlCase{"<p>HTML", true}, HtmlCase{"<p>", false},
                      HtmlCase{"", false}, HtmlCase{"ht\0ml"s, false}));

}  // namespace
}  // namespace rak::run

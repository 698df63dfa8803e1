#include "run/record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "fs/file.h"
#include "patterns/regexp.h"
#include "run/record_keys.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace rak::run {
namespace {

using namespace std::string_literals;

std::string_view asView(std::span<const char> bytes) { return {bytes.data(), bytes.size()}; }

// ---- reading in blocks

using RecordReadTest = support::TempFolderTest;

TEST_F(RecordReadTest, ReadsEveryByteWhateverTheLength) {
  for (std::size_t length : {0u, 1u, 3u, 4u, 999u, 1000u, 1001u, 2000u, 2500u, 70001u}) {
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i * 7 + 1);
    support::writeFile("record.dat", bytes);
    fs::File file("record.dat", fs::FileMode::ReadExisting);
    RecordBuffer buffer;
    EXPECT_EQ(asView(readRecordBytes(file, buffer)), bytes) << "length " << length;
  }
}

// The keys are found as the blocks come, in scans of several blocks at a
// time: keys and values that cross a block's end or a scan's end are found
// as in the whole text, and the prefix's bytes never count.
TEST_F(RecordReadTest, FindsTheKeysAsTheBlocksAreRead) {
  std::string bytes = "URL=";  // the prefix
  for (std::size_t line = 0; bytes.size() < 70'000; ++line) {
    bytes += line % 7 == 0 ? "URL=u" + std::to_string(line) + "\r\n" : std::string(line % 50, 'x');
    if (line % 11 == 0) bytes += "Referer=" + std::string(line % 1500, 'r');
    if (line % 13 == 0) bytes += "ContentType=t\n";
  }
  bytes += "LastModified=";
  support::writeFile("record.dat", bytes);
  fs::File file("record.dat", fs::FileMode::ReadExisting);
  RecordBuffer buffer;
  const std::string_view read = asView(readRecordBytes(file, buffer));
  ASSERT_EQ(read, bytes);
  const RecordKeys inBlocks = recordKeysOf(buffer.keys, read);
  const RecordKeys whole = findRecordKeys(read.substr(kRecordPrefixSize));
  EXPECT_EQ(inBlocks.status, whole.status);
  EXPECT_EQ(inBlocks.header.contentType, whole.header.contentType);
  EXPECT_EQ(inBlocks.header.lastModified, whole.header.lastModified);
  EXPECT_EQ(inBlocks.header.url, whole.header.url);
  EXPECT_EQ(inBlocks.header.referer, whole.header.referer);
  EXPECT_EQ(inBlocks.header.lastModified, "");
  EXPECT_FALSE(buffer.recordRefused);
}

// A record larger than the bound is refused before its first block: no
// bytes, the storage of the records before it let go, and the next record
// read as any other. The big one is a sparse file: its last byte written far
// past its start, the rest a hole.
TEST_F(RecordReadTest, ARecordTooBigToHoldIsRefusedAndItsStorageLetGo) {
  const std::uint64_t tooBig = std::max<std::uint64_t>(largestRecordHeld() + 1, std::uint64_t{2} << 40);
  support::writeFile("huge.dat", "abcd");
  {
    std::fstream huge("huge.dat", std::ios::binary | std::ios::in | std::ios::out);
    huge.seekp(static_cast<std::streamoff>(tooBig - 1));
    huge.put('x');
  }
  std::error_code sizeUnknown;
  if (std::filesystem::file_size("huge.dat", sizeUnknown) != tooBig) {
    GTEST_SKIP() << "the file system holds no sparse file of " << tooBig << " bytes";
  }
  support::writeFile("small.dat", "abcdURL=u\r\n");
  RecordBuffer buffer;
  for (const char* name : {"small.dat", "huge.dat", "small.dat"}) {
    SCOPED_TRACE(name);
    fs::File file(name, fs::FileMode::ReadExisting);
    const std::span<char> bytes = readRecordBytes(file, buffer);
    const bool huge = std::string_view(name) == "huge.dat";
    EXPECT_EQ(buffer.recordRefused, huge);
    EXPECT_EQ(bytes.size(), huge ? 0u : 11u);
    EXPECT_EQ(buffer.storage == nullptr, huge);
    EXPECT_EQ(buffer.capacity, huge ? 0u : 1011u);
    EXPECT_FALSE(file.readFailed());
  }
}

// One buffer serves record after record: a smaller record is read into the
// storage that a bigger one left, and none of the bigger one's bytes shows.
TEST_F(RecordReadTest, RecordsAfterABiggerOneAreReadIntoItsStorage) {
  RecordBuffer buffer;
  const char* firstStorage = nullptr;
  for (std::size_t length : {5000u, 1200u, 0u, 4u, 5000u}) {
    const std::string bytes(length, static_cast<char>('a' + length % 26));
    support::writeFile("record.dat", bytes);
    fs::File file("record.dat", fs::FileMode::ReadExisting);
    EXPECT_EQ(asView(readRecordBytes(file, buffer)), bytes) << "length " << length;
    if (firstStorage == nullptr) firstStorage = buffer.storage.get();
    EXPECT_EQ(buffer.storage.get(), firstStorage) << "length " << length;
    EXPECT_EQ(buffer.capacity, 6000u);
  }
}

// The room made before a record's first block, record after record: grown
// to a record's size and a block when it needs more, kept otherwise, and a
// big buffer given back (replaced by one the size of the record at hand)
// once much smaller records have read 16 times its size in a row.
TEST(RecordBufferTest, GrowsKeepsAndGivesBackBigStorage) {
  constexpr std::int64_t kBig = 40 << 20;  // past what is always kept
  constexpr std::int64_t kSmall = 1 << 20;  // at most a quarter of it
  const std::size_t bigRoom = kBig + kRecordBlockSize;
  const std::size_t smallRoom = kSmall + kRecordBlockSize;
  const std::int64_t smallRecordsToGiveBack =
      static_cast<std::int64_t>(kRecordBufferGiveBackAfter * bigRoom) / kSmall + 1;
  struct Case {
    std::string name;
    std::vector<std::pair<std::int64_t, std::int64_t>> sizes;  // size, how many records
    std::size_t capacity;  // after them
  };
  const std::vector<Case> cases = {
      {"an empty record needs a block", {{0, 1}}, kRecordBlockSize},
      {"grown for a bigger record", {{100, 1}, {5000, 1}}, 6000},
      {"kept for a smaller one", {{5000, 1}, {100, 1}}, 6000},
      {"storage up to 8 MiB kept whatever follows",
       {{static_cast<std::int64_t>(kRecordBufferAlwaysKept - kRecordBlockSize), 1}, {kSmall / 4, 1000}},
       kRecordBufferAlwaysKept},
      {"big storage kept for the stretch before", {{kBig, 1}, {kSmall, smallRecordsToGiveBack - 1}},
       bigRoom},
      {"big storage given back after it", {{kBig, 1}, {kSmall, smallRecordsToGiveBack}}, smallRoom},
      {"a record of more than a quarter begins the stretch anew",
       {{kBig, 1}, {kSmall, smallRecordsToGiveBack - 1}, {kBig / 2, 1}, {kSmall, 2}}, bigRoom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordBuffer buffer;
    for (const auto& [size, count] : c.sizes) {
      for (std::int64_t record = 0; record < count; ++record) prepareForRecord(buffer, size);
    }
    EXPECT_EQ(buffer.capacity, c.capacity);
    EXPECT_NE(buffer.storage, nullptr);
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
    patterns::RegExp expression(pattern);
    const std::span<char> result = removeFirstMatch({buffer.data(), buffer.size()}, expression);
    EXPECT_EQ(asView(result), patterns::replacePattern(text, pattern, "")) << text;
  }
}

struct RemovalCase {
  std::string text;
  std::string body;
};

class HeaderRemovalTest : public ::testing::TestWithParam<RemovalCase> {};

// The lines found by the key scan of the text, cut together where that is
// the same, give the same body as the removals one after another.
TEST_P(HeaderRemovalTest, LeavesTheBody) {
  RunPatterns patterns = compileRunPatterns();
  std::string buffer = GetParam().text;
  EXPECT_EQ(asView(removeHeaderLines({buffer.data(), buffer.size()}, patterns)), GetParam().body);
  buffer = GetParam().text;
  KeyScan scan = startKeyScan(0);
  finishKeyScan(scan, buffer);
  EXPECT_EQ(asView(removeHeaderLines({buffer.data(), buffer.size()}, headerLinesFound(scan), patterns)),
            GetParam().body);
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
        // A line inside an earlier key's line goes with it; the key's next
        // line goes instead.
        RemovalCase{"ContentType=URL=a\r\nURL=b\r\nBODY", "BODY"},
        // Cutting a line after a CR puts the CR before an LF: a line that
        // was not well formed becomes one.
        RemovalCase{"URL=a\rContentType=t\r\n\nBODY", "BODY"},
        // A line that follows a byte other than a line end: the bytes on
        // either side of it meet.
        RemovalCase{"RefContentType=t\r\nerer=r\r\nBODY", "BODY"},
        RemovalCase{"ContentType=t\r\n\0URL=u\r\nReferer=r\r\nLastModified=m\r\nBODY"s, "\0BODY"s},
        RemovalCase{"", ""}));

// ---- the HTML test

struct HtmlCase {
  std::string body;
  bool html;
};

class HtmlTest : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(HtmlTest, LooksAtTheFirstTenBytes) {
  const std::string& body = GetParam().body;
  EXPECT_EQ(bodyLooksLikeHtml(body), GetParam().html) << body;
  EXPECT_EQ(bodyLooksLikeHtml(body), patterns::findPattern(body.substr(0, 10), "html", "i") >= 0)
      << body;
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, HtmlTest,
    ::testing::Values(HtmlCase{"<html><body>", true}, HtmlCase{"<HtMl>", true},
                      HtmlCase{"<!DOCTYPE html>", false}, HtmlCase{"012345html", true},
                      HtmlCase{"0123456html", false}, HtmlCase{"\x89PNG\r\n\x1a\nhtml", false},
                      // Bodies shorter than ten bytes are tested whole.
                      HtmlCase{"html", true}, HtmlCase{"<p>HTML", true}, HtmlCase{"<p>", false},
                      HtmlCase{"", false}, HtmlCase{"ht\0ml"s, false},
                      // Bytes a letter is one bit away from are no letters.
                      HtmlCase{"\xc8TML", false}, HtmlCase{"HTM\xccz", false},
                      HtmlCase{"H\x14ML", false}, HtmlCase{"@html", true}));

}  // namespace
}  // namespace rak::run

// ---- the log's storage, which a record's status line can make as big as the record

namespace rak::run {
namespace {

TEST(LogTextTest, HoldsEveryLineAppendedAsAStringWould) {
  LogText text;
  std::string expected;
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(text, "");
  // Lines of every length, from none to past what the storage held before.
  for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 100u, 5000u, 70000u, 3u}) {
    const std::string line(length, static_cast<char>('a' + length % 26));
    text.append(line).append("\r\n");
    expected += line + "\r\n";
    ASSERT_EQ(text, expected) << "after a line of " << length;
  }
  EXPECT_EQ(text.size(), expected.size());
  // The log's own bytes appended to it: each time it doubles, so at least
  // one of these grows its storage.
  for (int time = 0; time < 3; ++time) {
    text += std::string_view(text);
    expected += expected;
    ASSERT_EQ(text, expected);
  }
  EXPECT_EQ(LogText(std::string("x\r\n")), "x\r\n");
}

}  // namespace
}  // namespace rak::run

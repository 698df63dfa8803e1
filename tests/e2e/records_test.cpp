// One record at a time: the status test, the four header values and their
// warnings, header removal, the HTML test, short records and block reads.
#include "harness.h"

namespace rak::e2e {
namespace {

using namespace std::string_literals;

const std::string kPath = R"(cache\a.dat)";

struct Converted {
  std::string name;
  std::string body;
};

// cache/a.dat alone; the converted file (if any) and the log it leaves.
RunCase recordCase(std::string name, std::string recordBytes, std::string log,
                   std::optional<Converted> output, std::optional<NanoTimes> times = std::nullopt) {
  RunCase c{
      .name = std::move(name),
      .given = {settings("rakbase=cache\r\n"), targets("a.dat\r\n"),
                Entry{Kind::File, "cache/a.dat", std::move(recordBytes), times}},
      .made = {madeFolder("out")},
  };
  if (output) c.made.push_back(converted("out/" + output->name, output->body, "cache/a.dat"));
  if (!log.empty()) c.made.push_back(logFile("out/errorlog.txt", log));
  return c;
}

RunCase accepted(std::string name, std::string recordBytes, std::string body, std::string log = "") {
  return recordCase(std::move(name), std::move(recordBytes), std::move(log), Converted{kName, body});
}

RunCase rejected(std::string name, std::string recordBytes, std::string log) {
  return recordCase(std::move(name), std::move(recordBytes), std::move(log), std::nullopt);
}

const std::string kHeader = kType + kModified + kUrl + kReferer;
const std::string kBinaryBody = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\xff\xfe\r\r\n\n end"s;
const std::string kLfHeader =
    "ContentType=image/png\nLastModified=Sat, 01 Jun 2024 10:00:00 GMT\n"
    "URL=http://img.example/pics/a.png\nReferer=http://site.example/dir/page.html\n";

const std::vector<RunCase> kRecordCases = {
    accepted("AllFourHeaderLines", fullRecord(), kBody),
    accepted("HeaderLinesInAnyOrder", record(kReferer + kUrl + kModified + kType + kBinaryBody), kBinaryBody),
    accepted("PrefixIsNotRead", "html" + kHeader + kBody, kBody),
    accepted("HeaderLinesAfterBody", record(kBody + kHeader), kBody),
    accepted("BlankLineAfterHeaderStays", record(kHeader + "\r\n" + kBody), "\r\n" + kBody),
    accepted("OtherHeaderLinesStay", record(kType + "Server=x\r\n" + kModified + kUrl + kReferer + kBody),
             "Server=x\r\n" + kBody),
    accepted("KeyLinesInBodyOfRemovableFormStay", record(kHeader + kBody + kType), kBody + kType),

    // Status.
    rejected("StatusLine", record("STATUS=404\r\n" + kHeader + kBody), statusError(kPath, "STATUS=404")),
    rejected("StatusOnlyInBody", fullRecord("0123456789 note: STATUS=oops\0tail"s),
             statusError(kPath, "STATUS=oops")),
    rejected("StatusWithEmptyValue", record("STATUS=\r\n" + kHeader + kBody), statusError(kPath, "")),
    rejected("StatusFollowedByNul", fullRecord("0123456789 STATUS=\0tail\r\n"s), statusError(kPath, "")),
    rejected("LastNonEmptyStatusCounts",
             record("STATUS=500 x\r\n" + kHeader + "body STATUS=404 Not Found\r\nmore STATUS=\r\n"),
             statusError(kPath, "STATUS=404 Not Found")),
    rejected("StatusAtEndOfText", fullRecord("0123456789 STATUS=gone"), statusError(kPath, "STATUS=gone")),
    rejected("StatusWithoutAnyKeyGivesNoWarnings", record("STATUS=404\r\n"),
             statusError(kPath, "STATUS=404")),
    rejected("StatusBeyondFirstBlocks", fullRecord(std::string(3000, 'b') + "STATUS=503\r\n"),
             statusError(kPath, "STATUS=503")),
    rejected("StatusBeforeHtml", fullRecord("<html>STATUS=500\r\n"), statusError(kPath, "STATUS=500")),

    // Header values and their warnings.
    recordCase("NoKeysAtAll", record("just some bytes, no keys\r\n"),
               missing(kPath, "ContentType") + missing(kPath, "LastModified") + missing(kPath, "URL") +
                   missing(kPath, "Referer"),
               Converted{"__", "just some bytes, no keys\r\n"}),
    recordCase("NoTypeNoUrl", record(kModified + kReferer + kBody),
               missing(kPath, "ContentType") + missing(kPath, "URL"), Converted{"site.example_dir_", kBody}),
    accepted("EmptyValueWarnedAndLineKept", record("ContentType=\r\n" + kModified + kUrl + kReferer + kBody),
             "ContentType=\r\n" + kBody, missing(kPath, "ContentType")),
    recordCase("RemovalSkipsEmptyValueLine",
               record("URL=\r\n" + kType + kModified + kReferer + "URL=http://img.example/pics/late.png\r\n" +
                      kBody),
               "", Converted{"site.example_dir_late.png", "URL=\r\n" + kBody}),
    recordCase("TwoUrlLinesLastValueFirstLineRemoved",
               record(kType + kModified + "URL=http://a.example/x/first.png\r\n" + kReferer +
                      "URL=http://b.example/y/second.png\r\n" + kBody),
               "", Converted{"site.example_dir_second.png", "URL=http://b.example/y/second.png\r\n" + kBody}),
    accepted("BlankValueCountsAndLineRemoved",
             record("ContentType= \r\n" + kModified + kUrl + kReferer + kBody), kBody),
    recordCase("KeysAreCaseSensitive",
               record(kType + kModified + "url=http://x/b.png\r\n" + kReferer + kBody), missing(kPath, "URL"),
               Converted{"site.example_dir_", "url=http://x/b.png\r\n" + kBody}),
    accepted("LfLinesGiveValuesButStay", record(kLfHeader + kBody), kLfHeader + kBody),
    recordCase("NulCutsValueAndLineStays",
               record(kType + kModified + "URL=http://img.example/pics/a\0.png\r\n"s + kReferer + kBody), "",
               Converted{"site.example_dir_a", "URL=http://img.example/pics/a\0.png\r\n"s + kBody}),
    recordCase("NulLineStaysLaterLineRemoved",
               record(kType + kModified + "URL=http://x/a\0.png\r\n"s + kReferer + "0123456789" +
                      "URL=http://x/b.png\r\n" + "tail"),
               "", Converted{"site.example_dir_b.png", "URL=http://x/a\0.png\r\n0123456789tail"s}),
    recordCase("KeyInsideLongerWordCounts", fullRecord("0123456789 MyReferer=q/w/e/r end"), "",
               Converted{"w_e_a.png", "0123456789 MyReferer=q/w/e/r end"}),

    // The HTML test over the first 10 bytes of the body.
    rejected("HtmlPage", fullRecord("<html><body>hi</body></html>"), htmlError(kPath)),
    rejected("HtmlInAnyCase", fullRecord("<HtMl>\r\n<BODY>"), htmlError(kPath)),
    rejected("HtmlEndingAtTenthByte", fullRecord("123456html and more"), htmlError(kPath)),
    accepted("HtmlEndingAtEleventhByte", fullRecord("1234567html and more"), "1234567html and more"),
    accepted("DoctypeHtmlAccepted", fullRecord("<!DOCTYPE html>\n<html></html>"),
             "<!DOCTYPE html>\n<html></html>"),
    rejected("WarningsBeforeHtml", record(kType + kModified + kUrl + "<html></html>"),
             missing(kPath, "Referer") + htmlError(kPath)),

    // Short bodies are tested whole and converted.
    accepted("BodyShorterThanTenBytes", fullRecord("tiny"), "tiny"),
    rejected("ShortBodyWithHtml", fullRecord("<html>"), htmlError(kPath)),
    accepted("EmptyBody", fullRecord(""), ""),

    // Records too short for their prefix.
    rejected("EmptyRecordFile", "", tooShort(kPath)),
    rejected("OneByteRecord", "x", tooShort(kPath)),
    rejected("ThreeByteRecord", "abc", tooShort(kPath)),
    recordCase("PrefixOnly", record(""),
               missing(kPath, "ContentType") + missing(kPath, "LastModified") + missing(kPath, "URL") +
                   missing(kPath, "Referer"),
               Converted{"__", ""}),

    // Times are copied truncated to the millisecond, before 1970 as well.
    recordCase("TimesBefore1970", fullRecord(), "", Converted{kName, kBody},
               NanoTimes{-1'234'567'890'123, -1}),
    recordCase("TimesFarAhead", fullRecord(), "", Converted{kName, kBody},
               NanoTimes{4'102'444'800'123'456'789, 4'102'444'799'999'999'999}),
};

INSTANTIATE_TEST_SUITE_P(Records, Conversion, testing::ValuesIn(kRecordCases), caseName);

// Records read in 1000-byte blocks: sizes around the block boundaries.
std::vector<RunCase> sizeCases() {
  std::vector<RunCase> cases;
  for (std::size_t size : {999u, 1000u, 1001u, 1004u, 2000u, 2001u, 2500u, 10'000u}) {
    std::size_t bodySize = size - 4 - kHeader.size();
    std::string body;
    for (std::size_t i = 0; i < bodySize; ++i) body += static_cast<char>('a' + i % 26);
    cases.push_back(accepted("RecordOf" + std::to_string(size) + "Bytes", record(kHeader + body), body));
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(RecordSizes, Conversion, testing::ValuesIn(sizeCases()), caseName);

}  // namespace
}  // namespace rak::e2e

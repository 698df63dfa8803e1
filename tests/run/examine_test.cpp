#include "run/examine.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rak::run {
namespace {

using namespace std::string_literals;

const std::string kHeader =
    "ContentType=image/png\r\nLastModified=then\r\nURL=http://img/x/pic.jpg?v=1\r\n"
    "Referer=http://host/dir/page.html\r\n";

struct ExamineCase {
  std::string file;
  RecordOutcome outcome;
  std::size_t warnings;
  std::string log;
  std::string name;
  std::string body;
};

// One record from its bytes to its outcome: each check in its place, with
// the lines it logs.
TEST(ExamineRecordTest, ChecksInTheRunsOrder) {
  const std::vector<ExamineCase> cases = {
      {"abc", RecordOutcome::TooShort, 0, "ERROR: [p] RAK File Too Short\r\n", "", ""},
      {"\0\0\0\0"s + kHeader + "body", RecordOutcome::Converted, 0, "", "host_dir_pic.jpgv=1", "body"},
      // The prefix is not read, whatever it holds.
      {"html" + kHeader + "0123456789", RecordOutcome::Converted, 0, "", "host_dir_pic.jpgv=1",
       "0123456789"},
      {"abcdSTATUS=404\r\n" + kHeader, RecordOutcome::Status, 0,
       "EROOR: [p] RAK File Error STATUS=404\r\n", "", ""},
      // The warnings come before the HTML line.
      {"abcdURL=u/f\r\n<html>", RecordOutcome::Html, 3,
       "WARNING: [p] RAK Contains No ContentType\r\n"
       "WARNING: [p] RAK Contains No LastModified\r\n"
       "WARNING: [p] RAK Contains No Referer\r\n"
       "ERROR: [p] RAK Contains HTML\r\n",
       "", ""},
      {"abcd", RecordOutcome::Converted, 4,
       "WARNING: [p] RAK Contains No ContentType\r\n"
       "WARNING: [p] RAK Contains No LastModified\r\n"
       "WARNING: [p] RAK Contains No URL\r\n"
       "WARNING: [p] RAK Contains No Referer\r\n",
       "__", ""},
  };
  // One set of patterns for every case, as a run keeps them for every record.
  RunPatterns patterns = compileRunPatterns();
  // And, the second time round, the name made in the storage of the name
  // before, as the walk hands it back: the verdicts are the same.
  std::string nameStorage = "a name left over from an earlier record, longer than any here";
  for (const bool reusingNames : {false, true}) {
    for (const ExamineCase& c : cases) {
      std::string buffer = c.file;
      ErrorLog log;
      RecordVerdict examined;
      if (reusingNames) {
        const std::string_view bytes(buffer.data(), buffer.size());
        KeyScan keys = startKeyScan(4);
        finishKeyScan(keys, bytes);
        examined = examineRecord("p", {buffer.data(), buffer.size()}, keys, log, patterns,
                                 std::move(nameStorage));
      } else {
        examined = examineRecord("p", {buffer.data(), buffer.size()}, log, patterns);
      }
      SCOPED_TRACE(reusingNames ? "names made in the storage before" : "names of their own");
      EXPECT_EQ(examined.outcome, c.outcome) << c.file;
      EXPECT_EQ(examined.missing.count(), c.warnings) << c.file;
      EXPECT_EQ(log.text, c.log) << c.file;
      EXPECT_EQ(examined.outputName, c.name) << c.file;
      EXPECT_EQ(std::string(examined.body.data(), examined.body.size()), c.body) << c.file;
      nameStorage = std::move(examined.outputName);
    }
  }
}

// The body is the record's own buffer with the header lines taken out, so a
// large body is never copied.
TEST(ExamineRecordTest, TheBodyLiesInTheRecordsBuffer) {
  std::string buffer = "\0\0\0\0"s + kHeader + "body";
  ErrorLog log;
  RunPatterns patterns = compileRunPatterns();
  const RecordVerdict examined =
      examineRecord("p", {buffer.data(), buffer.size()}, log, patterns);
  EXPECT_EQ(examined.body.data() + examined.body.size(), buffer.data() + buffer.size());
}

}  // namespace
}  // namespace rak::run

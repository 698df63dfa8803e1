#include "run/progress.h"

#include "console/terminal_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace rak::run {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

const ProgressClock::time_point kStart{};

Progress progressOf(std::size_t listed, std::vector<RecordVerdict> results) {
  Progress progress = startProgress(true, kStart);
  progress.recordsListed = listed;
  for (const RecordVerdict& result : results) countRecord(progress, result);
  return progress;
}

// A record that ended so, with the first `warnings` header keys missing.
RecordVerdict ended(RecordOutcome outcome, std::uint64_t bytes = 0, std::size_t warnings = 0) {
  RecordVerdict verdict;
  verdict.outcome = outcome;
  verdict.missing.bits = static_cast<std::uint8_t>((1u << warnings) - 1);
  verdict.bytesRead = bytes;
  return verdict;
}

// ---- the line and the summary

TEST(ProgressLineTest, GivesTheCountsTheShareTheRateTheTimeAndTheRecord) {
  const Progress progress = progressOf(
      10, {ended(RecordOutcome::Converted, 12'000), ended(RecordOutcome::Status, 300),
           ended(RecordOutcome::Converted, 45)});
  EXPECT_EQ(progressLine(progress, "cache\\a.dat", kStart + 1500ms, 100),
            "3/10 records | 30% | 2 converted, 1 skipped | 8.2 kB/s | 12.3 kB read | 1.5 s | "
            "cache\\a.dat");
  // A terminal that tells no width is taken as 80 columns wide.
  EXPECT_EQ(progressLine(progress, "cache\\a.dat", kStart + 1500ms, 0),
            progressLine(progress, "cache\\a.dat", kStart + 1500ms, 80));
  // Cut at the front to the room left, the escape counted as four columns.
  EXPECT_EQ(progressLine(progress, "\x1b[2Jcache\\a.dat", kStart + 1500ms, 89),
            "3/10 records | 30% | 2 converted, 1 skipped | 8.2 kB/s | 12.3 kB read | 1.5 s | "
            "...a.dat");
  // Before the first record: no rate yet.
  EXPECT_EQ(progressLine(progressOf(4, {}), "a.dat", kStart, 100),
            "0/4 records | 0% | 0 converted, 0 skipped | 0 B read | 0.0 s | a.dat");
}

TEST(ProgressLineTest, GuessesTheTimeLeftOnceAFewSecondsHavePassed) {
  const Progress progress = progressOf(4, {ended(RecordOutcome::Converted, 1'000)});
  EXPECT_EQ(progressLine(progress, "a.dat", kStart + 2900ms, 120).find("left"), std::string::npos);
  EXPECT_EQ(progressLine(progress, "a.dat", kStart + 3s, 120),
            "1/4 records | 25% | 9 s left | 1 converted, 0 skipped | 333 B/s | 1.0 kB read | 3.0 s | "
            "a.dat");
  EXPECT_TRUE(progressLine(progress, "a.dat", kStart + 50s, 120).starts_with(
      "1/4 records | 25% | 2:30 left | "));
  // Every record done: nothing is left to guess.
  const Progress done = progressOf(1, {ended(RecordOutcome::Converted)});
  EXPECT_EQ(progressLine(done, "a.dat", kStart + 10s, 120).find("left"), std::string::npos);
}

// At every width the line leaves the last column free, holds whole fields
// only (the name alone may be cut, at its front), and leaves them out in
// their order: the name, the time, the bytes read, the rate, the counts
// converted and skipped, the time left, the records done; the share last.
TEST(ProgressLineTest, AtEveryWidthLeavesOutWholeFieldsLeastUsefulFirst) {
  const Progress progress =
      progressOf(123'456, {ended(RecordOutcome::Converted, 5'000'000), ended(RecordOutcome::Html)});
  const std::vector<std::string> inOrderOfLeaving = {
      "2:00:00", "5.0 MB read", "694 B/s", "1 converted, 1 skipped", "123454:00:00 left",
      "2/123456 records", "0%"};
  const std::vector<std::string> names = {"", "a.dat", std::string(300, 'n'),
                                          "\x1b\x1b\x1b\x1b\x1b\x1b\x1b\x1b\x1b\x1b"};
  for (const std::string& name : names) {
    for (std::size_t columns = 1; columns <= 200; ++columns) {
      const std::string line = progressLine(progress, name, kStart + 2h, columns);
      EXPECT_LE(line.size(), columns - 1) << columns << " columns";
      EXPECT_EQ(line.find('\x1b'), std::string::npos);
      std::vector<std::string> shown;
      for (std::size_t at = 0; at <= line.size() && !line.empty();) {
        const std::size_t end = std::min(line.find(" | ", at), line.size());
        shown.push_back(line.substr(at, end - at));
        at = end + 3;
      }
      // Once a field is shown, every field that leaves after it is shown too.
      bool kept = false;
      for (const std::string& field : inOrderOfLeaving) {
        const bool present = std::find(shown.begin(), shown.end(), field) != shown.end();
        EXPECT_TRUE(present || !kept) << field << " left out before a field less useful: " << line;
        kept = kept || present;
      }
      for (const std::string& piece : shown) {
        const bool whole = std::find(inOrderOfLeaving.begin(), inOrderOfLeaving.end(), piece) !=
                           inOrderOfLeaving.end();
        EXPECT_TRUE(whole || piece.starts_with("...") || piece == console::terminalSafeText(name)) << piece << " in " << line;
      }
      EXPECT_EQ(line.empty(), columns <= 2) << columns << " columns: " << line;
    }
  }
  const std::string wide = progressLine(progress, names[2], kStart + 2h, 160);
  EXPECT_EQ(wide.size(), 159u);
  EXPECT_TRUE(wide.ends_with(" | ..." + std::string(53, 'n'))) << wide;
  EXPECT_EQ(progressLine(progress, "a.dat", kStart + 2h, 24), "2/123456 records | 0%");
  // What room the fields leave goes to the name.
  EXPECT_EQ(progressLine(progress, "a.dat", kStart + 2h, 20), "0% | a.dat");
  EXPECT_EQ(progressLine(progress, "a.dat", kStart + 2h, 12), "0%");
}

TEST(SummaryLineTest, GivesTheSkippedByKindTheFoldersTheTimeAndTheThroughput) {
  struct Case {
    std::string name;
    Progress progress;
    std::string logPath;
    ProgressClock::duration elapsed;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"AllConverted",
       progressOf(2, {ended(RecordOutcome::Converted, 1'000'000),
                      ended(RecordOutcome::Converted, 3'000'000)}),
       "", 2s, "rakconv: 2 converted, 0 skipped, 0 warnings; output ./out; 2.0 s, 2.0 MB/s"},
      {"EveryKind",
       progressOf(9, {ended(RecordOutcome::Converted, 0, 1), ended(RecordOutcome::Status),
                      ended(RecordOutcome::Status), ended(RecordOutcome::Html),
                      ended(RecordOutcome::TooShort), ended(RecordOutcome::OpenError),
                      ended(RecordOutcome::ReadError), ended(RecordOutcome::OutputOpenError),
                      ended(RecordOutcome::OutputWriteError, 0, 3)}),
       "./out/errorlog.txt", 90s,
       "rakconv: 1 converted, 8 skipped (2 status, 1 HTML, 1 too short, 1 open error, "
       "1 read error, 1 create error, 1 write error), 4 warnings; output ./out, "
       "log ./out/errorlog.txt; 1:30, 0 B/s"},
      {"PluralsAndAnHour",
       progressOf(4, {ended(RecordOutcome::OpenError, 0, 1), ended(RecordOutcome::OpenError),
                      ended(RecordOutcome::OutputWriteError),
                      ended(RecordOutcome::OutputWriteError)}),
       "", 3723s,
       "rakconv: 0 converted, 4 skipped (2 open errors, 2 write errors), 1 warning; "
       "output ./out; 1:02:03, 0 B/s"},
      // Too quick to measure: counted as one microsecond.
      {"NoTime", progressOf(1, {ended(RecordOutcome::Converted, 5)}), "", 0s,
       "rakconv: 1 converted, 0 skipped, 0 warnings; output ./out; 0.0 s, 5.0 MB/s"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines =
        summaryLines(c.progress, {"./out", c.logPath}, kStart + c.elapsed);
    EXPECT_EQ(lines, std::vector<std::string>{c.line}) << c.name;
  }
  const Progress none = progressOf(0, {});
  EXPECT_EQ(summaryLines(none, {"out\x1b[1m", "out\x1b[1m/errorlog.txt"}, kStart + 1s),
            std::vector<std::string>{"rakconv: 0 converted, 0 skipped, 0 warnings; output out\\x1b[1m, "
                                     "log out\\x1b[1m/errorlog.txt; 1.0 s, 0 B/s"});
}

// The summary's further lines come only when their case occurred.
TEST(SummaryLineTest, NamesReplacedFilesAndAnOlderLogOnlyWhenThereAreAny) {
  Progress progress = progressOf(4, {});
  for (const std::string_view path : {"out\\a", "out\\b", "out\\a", "out\\c"}) {
    countRecord(progress, ended(RecordOutcome::Converted));
    noteConvertedFile(progress, path);
  }
  const std::string counts = "rakconv: 4 converted, 0 skipped, 0 warnings; output out; 1.0 s, 0 B/s";
  EXPECT_EQ(replacedFileCount(progress), 1u);
  EXPECT_EQ(summaryLines(progress, {"out", ""}, kStart + 1s),
            (std::vector<std::string>{
                counts, "rakconv: 1 converted file was replaced by a later record of the same name"}));
  noteConvertedFile(progress, "out\\b");
  noteConvertedFile(progress, "out\\a");
  EXPECT_EQ(replacedFileCount(progress), 3u);
  const SummaryFacts withOlderLog{.outputFolder = "out", .logPath = "",
                                  .olderLogPath = "out/errorlog.txt",
                                  .olderLogWritten = 1'717'236'000'999};
  EXPECT_EQ(summaryLines(progressOf(0, {}), withOlderLog, kStart),
            (std::vector<std::string>{
                "rakconv: 0 converted, 0 skipped, 0 warnings; output out; 0.0 s, 0 B/s",
                "rakconv: nothing was logged; the older out/errorlog.txt of 2024-06-01 10:00 UTC "
                "was left as it was"}));
  // Off a terminal no name is kept.
  Progress off = startProgress(false, kStart);
  noteConvertedFile(off, "out\\a");
  noteConvertedFile(off, "out\\a");
  EXPECT_EQ(replacedFileCount(off), 0u);
  EXPECT_TRUE(off.convertedNames.empty());
}

TEST(ProgressTextTest, TimesAndByteCounts) {
  const std::vector<std::pair<ProgressClock::duration, std::string>> times = {
      {0s, "0.0 s"},         {1234ms, "1.2 s"},    {59940ms, "59.9 s"}, {59960ms, "0:59"},
      {60s, "1:00"},         {754s, "12:34"},      {3599s, "59:59"},    {3600s, "1:00:00"},
      {100h + 5s, "100:00:05"}};
  for (const auto& [elapsed, text] : times) EXPECT_EQ(elapsedText(elapsed), text);
  const std::vector<std::pair<double, std::string>> sizes = {
      {0, "0 B"},         {999, "999 B"},       {1000, "1.0 kB"},      {12'345, "12.3 kB"},
      {1e6, "1.0 MB"},    {2.5e9, "2.5 GB"},    {7.25e12, "7.2 TB"}};
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(byteCountText(bytes), text);
  const std::vector<std::pair<std::int64_t, std::string>> dates = {
      {0, "1970-01-01 00:00 UTC"},
      {1'717'236'059'999, "2024-06-01 10:00 UTC"},
      {-1, "1969-12-31 23:59 UTC"}};
  for (const auto& [millis, text] : dates) EXPECT_EQ(utcMinuteText(millis), text);
}

// ---- when the line is redrawn

TEST(RedrawTest, FirstAtOnceThenAtMostTenTimesASecond) {
  Progress progress = startProgress(true, kStart);
  EXPECT_TRUE(redrawDue(progress, kStart));
  progress.drawnOnce = true;
  progress.lastDrawn = kStart + 5s;
  EXPECT_FALSE(redrawDue(progress, kStart + 5s));
  EXPECT_FALSE(redrawDue(progress, kStart + 5s + 99ms));
  EXPECT_TRUE(redrawDue(progress, kStart + 5s + 100ms));
  EXPECT_TRUE(redrawDue(progress, kStart + 7s));
}

TEST(CountRecordTest, AddsUpBytesWarningsAndOutcomes) {
  const Progress progress =
      progressOf(5, {ended(RecordOutcome::Converted, 10, 2), ended(RecordOutcome::Html, 7, 1),
                     ended(RecordOutcome::Converted, 3)});
  EXPECT_EQ(progress.recordsDone, 3u);
  EXPECT_EQ(progress.bytesRead, 20u);
  EXPECT_EQ(progress.warnings, 3u);
  EXPECT_EQ(progress.outcomes[static_cast<std::size_t>(RecordOutcome::Converted)], 2u);
  EXPECT_EQ(progress.outcomes[static_cast<std::size_t>(RecordOutcome::Html)], 1u);
}

}  // namespace
}  // namespace rak::run

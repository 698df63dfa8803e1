#include "run/progress.h"

#include <gtest/gtest.h>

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

TEST(ProgressLineTest, GivesTheCountsTheTimeAndTheRecord) {
  const Progress progress = progressOf(
      10, {ended(RecordOutcome::Converted, 12'000), ended(RecordOutcome::Status, 300),
           ended(RecordOutcome::Converted, 45)});
  EXPECT_EQ(progressLine(progress, "cache\\a.dat", kStart + 1500ms, 80),
            "3/10 records | 12.3 kB read | 2 converted, 1 skipped | 1.5 s | cache\\a.dat");
  // A terminal that tells no width is taken as 80 columns wide.
  EXPECT_EQ(progressLine(progress, "cache\\a.dat", kStart + 1500ms, 0),
            progressLine(progress, "cache\\a.dat", kStart + 1500ms, 80));
  // Cut at the front to the room left, the escape counted as four columns.
  EXPECT_EQ(progressLine(progress, "\x1b[2Jcache\\a.dat", kStart + 1500ms, 72),
            "3/10 records | 12.3 kB read | 2 converted, 1 skipped | 1.5 s | ...a.dat");
}

// Escapes and the counts are ASCII, so here a byte is a column.
TEST(ProgressLineTest, LeavesTheLastColumnFreeAtEveryWidth) {
  const Progress progress = progressOf(123'456, {ended(RecordOutcome::Converted, 5'000'000)});
  const std::vector<std::string> names = {"", "a.dat", std::string(300, 'n'),
                                          "\x1b\x1b\x1b\x1b\x1b\x1b\x1b\x1b\x1b\x1b"};
  for (const std::string& name : names) {
    for (std::size_t columns = 1; columns <= 160; ++columns) {
      const std::string line = progressLine(progress, name, kStart + 2h, columns);
      EXPECT_LE(line.size(), columns - 1) << columns << " columns";
      EXPECT_EQ(line.find('\x1b'), std::string::npos);
    }
  }
  const std::string wide = progressLine(progress, names[2], kStart + 2h, 160);
  EXPECT_EQ(wide.size(), 159u);
  EXPECT_TRUE(wide.ends_with(" | ..." + std::string(88, 'n'))) << wide;
  // Too narrow for the name: the counts alone, cut.
  EXPECT_EQ(progressLine(progress, "a.dat", kStart, 21), "1/123456 records | 5");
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
       "", 2s, "rakconv: 2 converted, 0 skipped, 0 warnings; output .\\out; 2.0 s, 2.0 MB/s"},
      {"EveryKind",
       progressOf(9, {ended(RecordOutcome::Converted, 0, 1), ended(RecordOutcome::Status),
                      ended(RecordOutcome::Status), ended(RecordOutcome::Html),
                      ended(RecordOutcome::TooShort), ended(RecordOutcome::OpenError),
                      ended(RecordOutcome::ReadError), ended(RecordOutcome::OutputOpenError),
                      ended(RecordOutcome::OutputWriteError, 0, 3)}),
       ".\\out\\errorlog.txt", 90s,
       "rakconv: 1 converted, 8 skipped (2 status, 1 HTML, 1 too short, 1 open error, "
       "1 read error, 1 create error, 1 write error), 4 warnings; output .\\out, "
       "log .\\out\\errorlog.txt; 1:30, 0 B/s"},
      {"PluralsAndAnHour",
       progressOf(4, {ended(RecordOutcome::OpenError, 0, 1), ended(RecordOutcome::OpenError),
                      ended(RecordOutcome::OutputWriteError),
                      ended(RecordOutcome::OutputWriteError)}),
       "", 3723s,
       "rakconv: 0 converted, 4 skipped (2 open errors, 2 write errors), 1 warning; "
       "output .\\out; 1:02:03, 0 B/s"},
      // Too quick to measure: counted as one microsecond.
      {"NoTime", progressOf(1, {ended(RecordOutcome::Converted, 5)}), "", 0s,
       "rakconv: 1 converted, 0 skipped, 0 warnings; output .\\out; 0.0 s, 5.0 MB/s"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(summaryLine(c.progress, ".\\out", c.logPath, kStart + c.elapsed), c.line) << c.name;
  }
  const Progress none = progressOf(0, {});
  EXPECT_EQ(summaryLine(none, "out\x1b[1m", "out\x1b[1m\\errorlog.txt", kStart + 1s),
            "rakconv: 0 converted, 0 skipped, 0 warnings; output out\\x1b[1m, "
            "log out\\x1b[1m\\errorlog.txt; 1.0 s, 0 B/s");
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

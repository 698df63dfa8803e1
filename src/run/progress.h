// What a person at a terminal sees of a run: one progress line on standard
// error, redrawn in place as the records go by, and at the end of a complete
// run a summary in its place. All of it only when standard error is a
// terminal; otherwise not one byte is written.
//
// The line is drawn from the driver's one thread, at most ten times a second,
// between records, through the console's line printer (console/line.h),
// which also clears it before a console message or a report.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run/outcome.h"

namespace rak::run {

using ProgressClock = std::chrono::steady_clock;

inline constexpr ProgressClock::duration kRedrawInterval = std::chrono::milliseconds(100);
// The width taken when the terminal does not tell its own.
inline constexpr std::size_t kDefaultColumns = 80;
// The time left is guessed only after this long: sooner it swings too much.
inline constexpr ProgressClock::duration kLeastTimeForEstimate = std::chrono::seconds(3);

struct Progress {
  bool onTerminal = false;  // false: nothing is ever drawn, nothing is kept
  ProgressClock::time_point started{};
  ProgressClock::time_point lastDrawn{};
  bool drawnOnce = false;
  std::size_t recordsListed = 0;
  std::size_t recordsDone = 0;
  std::uint64_t bytesRead = 0;
  std::size_t warnings = 0;
  std::array<std::size_t, kRecordOutcomeCount> outcomes{};  // records by how they ended
  // A 64-bit hash of each converted file's name, for the count of those a
  // later record replaced: 8 bytes a converted file, kept only on a
  // terminal, counted once at the end.
  std::vector<std::uint64_t> convertedNames{};
};

Progress startProgress(bool onTerminal, ProgressClock::time_point now = ProgressClock::now());

void countRecord(Progress& progress, const RecordVerdict& verdict);

// A file was converted at `path`; on a terminal its name is kept for the
// summary's count of replaced files.
void noteConvertedFile(Progress& progress, std::string_view path);

// Before a record is read: redraws the line naming it when a redraw is due.
// Reads the clock once, and only on a terminal.
void showRecordStarting(Progress& progress, std::string_view recordName);

// What became of the log at the end of a complete run.
enum class LogResult { Written, NothingLogged, NotWritten };

// After a complete run: the summary replaces the line. `logPath` is the
// log's path in the output folder, whatever became of it; when nothing was
// logged, an older log found there is named with its date.
void showSummary(const Progress& progress, std::string_view outputFolder,
                 std::string_view logPath, LogResult logResult);

// ---- the texts, each free of control bytes

// Due for the first record, and then once the interval has passed since the
// last redraw: a record that takes longer than that is followed by one at once.
bool redrawDue(const Progress& progress, ProgressClock::time_point now);

// The line, at most `columns` - 1 columns wide (a line that fills the last
// column wraps on some terminals): the records done of those listed, the
// share done, the time left, the records converted and skipped, the rate,
// the bytes read, the time since the start, and the record's name cut at the
// front to the room left. Where the room is short, whole fields are left
// out: first the name, then the time since the start, the bytes read, the
// rate, the counts converted and skipped, the time left, the records done;
// the share done goes last.
std::string progressLine(const Progress& progress, std::string_view recordName,
                         ProgressClock::time_point now, std::size_t columns);

// What the summary knows beyond the counts.
struct SummaryFacts {
  std::string outputFolder;  // as the platform writes paths
  std::string logPath;       // empty when no log was written
  // When nothing was logged and an older log is in the output folder: its
  // path, and its last-write time in milliseconds since 1970 (UTC).
  std::string olderLogPath{};
  std::optional<std::int64_t> olderLogWritten{};
};

// The summary's lines: the counts, then, only when it happened, the files
// a later record replaced and the older log left as it was.
std::vector<std::string> summaryLines(const Progress& progress, const SummaryFacts& facts,
                                      ProgressClock::time_point now);

// How many converted files a later record of the same name replaced.
std::size_t replacedFileCount(const Progress& progress);

// "4.2 s" under a minute, then "12:05" and "1:02:03".
std::string elapsedText(ProgressClock::duration elapsed);

// "512 B", "12.3 kB", "4.5 MB", "1.2 GB" (powers of 1000).
std::string byteCountText(double bytes);

// "2024-06-01 10:00 UTC".
std::string utcMinuteText(std::int64_t millis);

// ---- the platform's part (progress_posix.cpp, progress_win32.cpp)

// A Windows-style name as the platform writes paths: on POSIX as the file
// services find it (out\errorlog.txt is out/errorlog.txt), on Windows as it is.
std::string platformPath(std::string_view name);

// The bytes two names share when they name one file: on Windows, where
// names differ in letter case and still name one file, the name with its
// ASCII letters in lower case (other letters are left as they are: folding
// them needs the system's case table); on POSIX the name itself.
std::string sameFileKey(std::string_view name);

}  // namespace rak::run

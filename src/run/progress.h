// What a person at a terminal sees of a run: one progress line on standard
// error, redrawn in place as the records go by, and at the end of a complete
// run one summary line in its place. All of it only when standard error is a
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
#include <string>
#include <string_view>

#include "run/outcome.h"

namespace rak::run {

using ProgressClock = std::chrono::steady_clock;

inline constexpr ProgressClock::duration kRedrawInterval = std::chrono::milliseconds(100);
// The width taken when the terminal does not tell its own.
inline constexpr std::size_t kDefaultColumns = 80;

struct Progress {
  bool onTerminal = false;  // false: nothing is ever drawn
  ProgressClock::time_point started{};
  ProgressClock::time_point lastDrawn{};
  bool drawnOnce = false;
  std::size_t recordsListed = 0;
  std::size_t recordsDone = 0;
  std::uint64_t bytesRead = 0;
  std::size_t warnings = 0;
  std::array<std::size_t, kRecordOutcomeCount> outcomes{};  // records by how they ended
};

Progress startProgress(bool onTerminal, ProgressClock::time_point now = ProgressClock::now());

void countRecord(Progress& progress, const RecordVerdict& verdict);

// Before a record is read: redraws the line naming it when a redraw is due.
// Reads the clock once, and only on a terminal.
void showRecordStarting(Progress& progress, std::string_view recordName);

// After a complete run: the summary replaces the line. `logPath` is empty
// when no log was written.
void showSummary(const Progress& progress, std::string_view outputFolder,
                 std::string_view logPath);

// ---- the texts, each free of control bytes

// Due for the first record, and then once the interval has passed since the
// last redraw: a record that takes longer than that is followed by one at once.
bool redrawDue(const Progress& progress, ProgressClock::time_point now);

// The line, at most `columns` - 1 columns wide (a line that fills the last
// column wraps on some terminals): counts first, then the record's name cut
// at the front to the room left.
std::string progressLine(const Progress& progress, std::string_view recordName,
                         ProgressClock::time_point now, std::size_t columns);

std::string summaryLine(const Progress& progress, std::string_view outputFolder,
                        std::string_view logPath, ProgressClock::time_point now);

// "4.2 s" under a minute, then "12:05" and "1:02:03".
std::string elapsedText(ProgressClock::duration elapsed);

// "512 B", "12.3 kB", "4.5 MB", "1.2 GB" (powers of 1000).
std::string byteCountText(double bytes);

}  // namespace rak::run

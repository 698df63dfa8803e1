#include "run/progress.h"

#include <algorithm>
#include <cstdio>

#include "console/handles.h"
#include "console/line.h"
#include "console/terminal_text.h"

namespace rak::run {

namespace {

constexpr std::string_view kSeparator = " | ";
// Below this many columns for the name, the line shows the counts alone.
constexpr std::size_t kLeastNameColumns = 8;

// ---- pieces of the lines

std::string countText(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string formatted(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

double secondsOf(ProgressClock::duration elapsed) {
  return std::chrono::duration<double>(elapsed).count();
}

std::size_t convertedCount(const Progress& progress) {
  return progress.outcomes[static_cast<std::size_t>(RecordOutcome::Converted)];
}

std::size_t skippedCount(const Progress& progress) {
  return progress.recordsDone - convertedCount(progress);
}

// The skipped records by kind, e.g. " (2 status, 1 HTML)"; empty when none.
std::string skippedKindsText(const Progress& progress) {
  struct Kind {
    RecordOutcome outcome;
    std::string_view one;
    std::string_view many;
  };
  static constexpr Kind kKinds[] = {
      {RecordOutcome::Status, "status", "status"},
      {RecordOutcome::Html, "HTML", "HTML"},
      {RecordOutcome::TooShort, "too short", "too short"},
      {RecordOutcome::OpenError, "open error", "open errors"},
      {RecordOutcome::ReadError, "read error", "read errors"},
      {RecordOutcome::OutputOpenError, "create error", "create errors"},
      {RecordOutcome::OutputWriteError, "write error", "write errors"},
  };
  std::string text;
  for (const Kind& kind : kKinds) {
    const std::size_t count = progress.outcomes[static_cast<std::size_t>(kind.outcome)];
    if (count == 0) continue;
    text += text.empty() ? " (" : ", ";
    text += countText(count, kind.one, kind.many);
  }
  if (!text.empty()) text += ")";
  return text;
}

}  // namespace

Progress startProgress(bool onTerminal, ProgressClock::time_point now) {
  Progress progress;
  progress.onTerminal = onTerminal;
  progress.started = now;
  return progress;
}

void countRecord(Progress& progress, const RecordVerdict& verdict) {
  ++progress.recordsDone;
  progress.bytesRead += verdict.bytesRead;
  progress.warnings += verdict.missing.count();
  ++progress.outcomes[static_cast<std::size_t>(verdict.outcome)];
}

void showRecordStarting(Progress& progress, std::string_view recordName) {
  if (!progress.onTerminal) return;
  const ProgressClock::time_point now = ProgressClock::now();
  if (!redrawDue(progress, now)) return;
  progress.lastDrawn = now;
  progress.drawnOnce = true;
  if (!console::standardErrorInForeground()) return;
  const std::string line =
      progressLine(progress, recordName, now, console::standardErrorColumns());
  // A terminal that refuses a write (it went away) is not drawn on again.
  if (!console::drawLine(line)) progress.onTerminal = false;
}

void showSummary(const Progress& progress, std::string_view outputFolder,
                 std::string_view logPath) {
  if (!progress.onTerminal || !console::standardErrorInForeground()) return;
  console::finishLine(summaryLine(progress, outputFolder, logPath, ProgressClock::now()));
}

bool redrawDue(const Progress& progress, ProgressClock::time_point now) {
  return !progress.drawnOnce || now - progress.lastDrawn >= kRedrawInterval;
}

std::string progressLine(const Progress& progress, std::string_view recordName,
                         ProgressClock::time_point now, std::size_t columns) {
  if (columns == 0) columns = kDefaultColumns;
  const std::size_t room = columns - 1;
  std::string line = std::to_string(progress.recordsDone) + "/" +
                     std::to_string(progress.recordsListed) + " records" +
                     std::string(kSeparator) +
                     byteCountText(static_cast<double>(progress.bytesRead)) + " read" +
                     std::string(kSeparator) + std::to_string(convertedCount(progress)) +
                     " converted, " + std::to_string(skippedCount(progress)) + " skipped" +
                     std::string(kSeparator) + elapsedText(now - progress.started);
  // The counts are ASCII: one byte, one column.
  if (line.size() + kSeparator.size() + kLeastNameColumns > room) {
    line.resize(std::min(line.size(), room));
    return line;
  }
  const std::size_t nameRoom = room - line.size() - kSeparator.size();
  return line + std::string(kSeparator) + console::shownName(recordName, nameRoom);
}

std::string summaryLine(const Progress& progress, std::string_view outputFolder,
                        std::string_view logPath, ProgressClock::time_point now) {
  const ProgressClock::duration elapsed = now - progress.started;
  // A run too quick to measure is taken as one microsecond long.
  const double seconds = std::max(secondsOf(elapsed), 1e-6);
  std::string line = "rakconv: " + std::to_string(convertedCount(progress)) + " converted, " +
                     std::to_string(skippedCount(progress)) + " skipped" +
                     skippedKindsText(progress) + ", " +
                     countText(progress.warnings, "warning", "warnings") + "; output " +
                     console::terminalSafeText(outputFolder);
  if (!logPath.empty()) line += ", log " + console::terminalSafeText(logPath);
  line += "; " + elapsedText(elapsed) + ", " +
          byteCountText(static_cast<double>(progress.bytesRead) / seconds) + "/s";
  return line;
}

std::string elapsedText(ProgressClock::duration elapsed) {
  const double seconds = secondsOf(elapsed);
  if (seconds < 59.95) return formatted("%.1f s", std::max(seconds, 0.0));
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
  char text[32];
  if (whole < 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(whole / 60),
                  static_cast<long long>(whole % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(whole / 3600),
                  static_cast<long long>(whole / 60 % 60), static_cast<long long>(whole % 60));
  }
  return text;
}

std::string byteCountText(double bytes) {
  if (bytes < 1000) return formatted("%.0f B", bytes);
  if (bytes < 1e6) return formatted("%.1f kB", bytes / 1e3);
  if (bytes < 1e9) return formatted("%.1f MB", bytes / 1e6);
  if (bytes < 1e12) return formatted("%.1f GB", bytes / 1e9);
  return formatted("%.1f TB", bytes / 1e12);
}

}  // namespace rak::run

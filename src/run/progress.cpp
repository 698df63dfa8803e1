#include "run/progress.h"

#include <algorithm>
#include <cstdio>

#include "common/failure.h"
#include "console/handles.h"
#include "console/line.h"
#include "console/terminal_text.h"
#include "fs/file_times.h"
#include "fs/folders.h"

namespace rak::run {

namespace {

constexpr std::string_view kSeparator = " | ";
// Below this many columns for the name, the line leaves it out.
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

std::string outcomesText(const Progress& progress) {
  return std::to_string(convertedCount(progress)) + " converted, " +
         std::to_string(skippedCount(progress)) + " skipped";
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

// Bytes read a second; a time too short to measure is taken as one
// microsecond.
std::string rateText(const Progress& progress, ProgressClock::duration elapsed) {
  const double seconds = std::max(secondsOf(elapsed), 1e-6);
  return byteCountText(static_cast<double>(progress.bytesRead) / seconds) + "/s";
}

// The time left if the records still to come take as long as those done,
// on average; in whole seconds under a minute.
std::string timeLeftText(const Progress& progress, ProgressClock::duration elapsed) {
  const double done = static_cast<double>(progress.recordsDone);
  const double left = static_cast<double>(progress.recordsListed - progress.recordsDone);
  const auto estimate = std::chrono::duration_cast<ProgressClock::duration>(
      std::chrono::duration<double>(secondsOf(elapsed) * left / done));
  const std::string text = estimate < std::chrono::seconds(60)
                               ? formatted("%.0f s", secondsOf(estimate))
                               : elapsedText(estimate);
  return text + " left";
}

// One field of the progress line; fields of a lower rank are left out first.
struct LineField {
  std::string text;
  int rank;
};

// The fields in the order they are shown, each with its rank.
std::vector<LineField> lineFields(const Progress& progress, ProgressClock::time_point now) {
  const ProgressClock::duration elapsed = now - progress.started;
  const std::size_t listed = std::max<std::size_t>(progress.recordsListed, 1);
  std::vector<LineField> fields;
  fields.push_back({std::to_string(progress.recordsDone) + "/" +
                        std::to_string(progress.recordsListed) + " records",
                    6});
  fields.push_back({std::to_string(progress.recordsDone * 100 / listed) + "%", 7});
  const bool estimable = progress.recordsDone > 0 && progress.recordsDone < progress.recordsListed &&
                         elapsed >= kLeastTimeForEstimate;
  if (estimable) fields.push_back({timeLeftText(progress, elapsed), 5});
  fields.push_back({outcomesText(progress), 4});
  if (progress.recordsDone > 0) fields.push_back({rateText(progress, elapsed), 3});
  fields.push_back({byteCountText(static_cast<double>(progress.bytesRead)) + " read", 2});
  fields.push_back({elapsedText(elapsed), 1});
  return fields;
}

// The fields' texts are ASCII: one byte, one column.
std::size_t joinedWidth(const std::vector<LineField>& fields) {
  std::size_t width = 0;
  for (const LineField& field : fields) width += field.text.size();
  return fields.empty() ? 0 : width + kSeparator.size() * (fields.size() - 1);
}

std::string joined(const std::vector<LineField>& fields) {
  std::string line;
  for (const LineField& field : fields) {
    if (!line.empty()) line += kSeparator;
    line += field.text;
  }
  return line;
}

std::uint64_t nameHash(std::string_view name) {
  std::uint64_t hash = 0xcbf29ce484222325u;  // 64-bit FNV-1a
  for (const char byte : name) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 0x100000001b3u;
  }
  return hash;
}

// The older log in the output folder when nothing was logged, with its date.
void noteOlderLog(SummaryFacts& facts, std::string_view logPath) {
  try {
    if (!fs::pathExists(logPath)) return;
    facts.olderLogWritten = fs::readFileTimes(logPath).lastWriteTime;
    facts.olderLogPath = platformPath(logPath);
  } catch (const Exception&) {
    // Its date cannot be read: the summary leaves it unsaid.
  }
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

void noteConvertedFile(Progress& progress, std::string_view path) {
  if (progress.onTerminal) progress.convertedNames.push_back(nameHash(sameFileKey(path)));
}

void showSummary(const Progress& progress, std::string_view outputFolder,
                 std::string_view logPath, LogResult logResult) {
  if (!progress.onTerminal || !console::standardErrorInForeground()) return;
  SummaryFacts facts{platformPath(outputFolder),
                     logResult == LogResult::Written ? platformPath(logPath) : ""};
  if (logResult == LogResult::NothingLogged) noteOlderLog(facts, logPath);
  for (const std::string& line : summaryLines(progress, facts, ProgressClock::now())) {
    console::finishLine(line);
  }
}

bool redrawDue(const Progress& progress, ProgressClock::time_point now) {
  return !progress.drawnOnce || now - progress.lastDrawn >= kRedrawInterval;
}

std::string progressLine(const Progress& progress, std::string_view recordName,
                         ProgressClock::time_point now, std::size_t columns) {
  if (columns == 0) columns = kDefaultColumns;
  const std::size_t room = columns - 1;
  std::vector<LineField> fields = lineFields(progress, now);
  while (!fields.empty() && joinedWidth(fields) > room) {
    fields.erase(std::min_element(fields.begin(), fields.end(),
                                  [](const LineField& a, const LineField& b) { return a.rank < b.rank; }));
  }
  const std::string line = joined(fields);
  if (line.size() + kSeparator.size() + kLeastNameColumns > room) return line;
  const std::size_t nameRoom = room - line.size() - kSeparator.size();
  return line + std::string(kSeparator) + console::shownName(recordName, nameRoom);
}

std::vector<std::string> summaryLines(const Progress& progress, const SummaryFacts& facts,
                                      ProgressClock::time_point now) {
  const ProgressClock::duration elapsed = now - progress.started;
  std::string counts = "rakconv: " + outcomesText(progress) + skippedKindsText(progress) + ", " +
                       countText(progress.warnings, "warning", "warnings") + "; output " +
                       console::terminalSafeText(facts.outputFolder);
  if (!facts.logPath.empty()) counts += ", log " + console::terminalSafeText(facts.logPath);
  counts += "; " + elapsedText(elapsed) + ", " + rateText(progress, elapsed);
  std::vector<std::string> lines{counts};
  if (const std::size_t replaced = replacedFileCount(progress); replaced > 0) {
    lines.push_back("rakconv: " +
                    countText(replaced, "converted file was", "converted files were") +
                    " replaced by a later record of the same name");
  }
  if (facts.olderLogWritten) {
    lines.push_back("rakconv: nothing was logged; the older " +
                    console::terminalSafeText(facts.olderLogPath) + " of " +
                    utcMinuteText(*facts.olderLogWritten) + " was left as it was");
  }
  return lines;
}

std::size_t replacedFileCount(const Progress& progress) {
  std::vector<std::uint64_t> names = progress.convertedNames;
  std::sort(names.begin(), names.end());
  return names.size() - static_cast<std::size_t>(std::unique(names.begin(), names.end()) - names.begin());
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

std::string utcMinuteText(std::int64_t millis) {
  using namespace std::chrono;
  const sys_time<milliseconds> time{milliseconds(millis)};
  const sys_days day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss<milliseconds> clock{time - day};
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d UTC", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()));
  return text;
}

}  // namespace rak::run

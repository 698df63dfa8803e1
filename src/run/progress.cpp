#include "run/progress.h"

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "run/terminal.h"

namespace rak::run {

namespace {

constexpr std::string_view kEraseToEndOfLine = "\x1b[K";
constexpr std::string_view kClearLine = "\r\x1b[K";
constexpr std::string_view kCutMark = "...";
constexpr std::string_view kSeparator = " | ";
// Below this many columns for the name, the line shows the counts alone.
constexpr std::size_t kLeastNameColumns = 8;

// Set while a progress line may stand on the screen; read by clearProgressLine,
// which a fault handler calls.
volatile std::sig_atomic_t lineOnScreen = 0;

// ---- characters as a terminal shows them

struct Character {
  char32_t codePoint = 0;
  std::size_t length = 1;  // bytes
  bool valid = false;      // false: `length` is 1 and the byte starts no valid sequence
};

// The UTF-8 character at the start of `bytes` (not empty); overlong forms,
// surrogates and code points beyond U+10FFFF are not valid.
Character decodeCharacter(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t length = 0;
  char32_t codePoint = 0;
  char32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, codePoint = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, codePoint = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, codePoint = lead & 0x07, least = 0x10000;
  } else {
    return {};
  }
  if (bytes.size() < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[i]);
    if ((next & 0xC0) != 0x80) return {};
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  if (codePoint < least || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    return {};
  }
  return {codePoint, length, true};
}

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Marks that reorder the text shown around them.
bool isBidirectionalControl(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

struct Range {
  char32_t first;
  char32_t last;
};

bool inRanges(char32_t c, std::initializer_list<Range> ranges) {
  return std::any_of(ranges.begin(), ranges.end(),
                     [c](const Range& r) { return c >= r.first && c <= r.last; });
}

// Columns a character takes: none for combining marks and zero-width
// characters, two for the East Asian wide blocks and the common emoji. A
// character counted too wide only leaves the line a little short.
std::size_t characterColumns(char32_t c) {
  if (inRanges(c, {{0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A},
                   {0x064B, 0x065F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200D},
                   {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}})) {
    return 0;
  }
  if (inRanges(c, {{0x1100, 0x115F}, {0x231A, 0x231B}, {0x2329, 0x232A}, {0x23E9, 0x23EC},
                   {0x25FD, 0x25FE}, {0x2614, 0x2615}, {0x2648, 0x2653}, {0x26AA, 0x26AB},
                   {0x26BD, 0x26BE}, {0x26F5, 0x26FA}, {0x2705, 0x2705}, {0x270A, 0x270B},
                   {0x2728, 0x2728}, {0x274C, 0x274C}, {0x2753, 0x2757}, {0x2795, 0x2797},
                   {0x2B1B, 0x2B1C}, {0x2E80, 0x303E}, {0x3041, 0x33FF}, {0x3400, 0x4DBF},
                   {0x4E00, 0x9FFF}, {0xA000, 0xA4CF}, {0xA960, 0xA97F}, {0xAC00, 0xD7A3},
                   {0xF900, 0xFAFF}, {0xFE10, 0xFE19}, {0xFE30, 0xFE6F}, {0xFF00, 0xFF60},
                   {0xFFE0, 0xFFE6}, {0x16FE0, 0x18AFF}, {0x1B000, 0x1B2FF}, {0x1F000, 0x1FAFF},
                   {0x20000, 0x3FFFD}})) {
    return 2;
  }
  return 1;
}

void appendHex(std::string& out, char32_t value, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

// Calls `take(shown, columns)` for each character of `bytes`, as
// terminalSafeText shows it and with the columns that takes.
template <typename Take>
void forEachShownCharacter(std::string_view bytes, Take&& take) {
  std::string escape;
  while (!bytes.empty()) {
    const Character character = decodeCharacter(bytes);
    const std::string_view source = bytes.substr(0, character.length);
    bytes.remove_prefix(character.length);
    if (character.valid && !isControl(character.codePoint) &&
        !isBidirectionalControl(character.codePoint)) {
      take(source, characterColumns(character.codePoint));
      continue;
    }
    escape.clear();
    if (!character.valid || character.codePoint < 0x80) {
      escape += "\\x";
      appendHex(escape, static_cast<unsigned char>(source[0]), 2);
    } else {
      escape += "\\u";
      appendHex(escape, character.codePoint, 4);
    }
    take(std::string_view(escape), escape.size());
  }
}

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

void draw(Progress& progress, std::string_view bytes) {
  lineOnScreen = 1;  // before the write: a fault during it still clears
  // A terminal that refuses a write (it went away) is not drawn on again.
  if (!writeStandardError(bytes)) progress.onTerminal = false;
}

}  // namespace

Progress startProgress(bool onTerminal, ProgressClock::time_point now) {
  Progress progress;
  progress.onTerminal = onTerminal;
  progress.started = now;
  return progress;
}

void countRecord(Progress& progress, const RecordResult& result) {
  ++progress.recordsDone;
  progress.bytesRead += result.bytesRead;
  progress.warnings += result.warnings;
  ++progress.outcomes[static_cast<std::size_t>(result.outcome)];
}

void showRecordStarting(Progress& progress, std::string_view recordName) {
  if (!progress.onTerminal) return;
  const ProgressClock::time_point now = ProgressClock::now();
  if (!redrawDue(progress, now)) return;
  progress.lastDrawn = now;
  progress.drawnOnce = true;
  if (!standardErrorInForeground()) return;
  const std::string line = progressLine(progress, recordName, now, standardErrorColumns());
  draw(progress, "\r" + line + std::string(kEraseToEndOfLine));
}

void showSummary(const Progress& progress, std::string_view outputFolder,
                 std::string_view logPath) {
  if (!progress.onTerminal || !standardErrorInForeground()) return;
  const std::string line = summaryLine(progress, outputFolder, logPath, ProgressClock::now());
  writeStandardError("\r" + line + std::string(kEraseToEndOfLine) + "\n");
  lineOnScreen = 0;
}

void clearProgressLine() noexcept {
  if (lineOnScreen == 0) return;
  lineOnScreen = 0;
  writeStandardError(kClearLine);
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
  return line + std::string(kSeparator) + shownName(recordName, nameRoom);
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
                     terminalSafeText(outputFolder);
  if (!logPath.empty()) line += ", log " + terminalSafeText(logPath);
  line += "; " + elapsedText(elapsed) + ", " +
          byteCountText(static_cast<double>(progress.bytesRead) / seconds) + "/s";
  return line;
}

std::string terminalSafeText(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  forEachShownCharacter(bytes, [&text](std::string_view shown, std::size_t) { text += shown; });
  return text;
}

std::string shownName(std::string_view name, std::size_t columns) {
  std::size_t total = 0;
  forEachShownCharacter(name, [&total](std::string_view, std::size_t width) { total += width; });
  if (total <= columns) return terminalSafeText(name);
  if (columns <= kCutMark.size()) return std::string(kCutMark.substr(0, columns));
  // Characters are dropped from the front until the rest fits beside the mark.
  const std::size_t toDrop = total - (columns - kCutMark.size());
  std::size_t dropped = 0;
  std::string shown(kCutMark);
  forEachShownCharacter(name, [&](std::string_view character, std::size_t width) {
    if (dropped < toDrop) {
      dropped += width;
    } else {
      shown += character;
    }
  });
  return shown;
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

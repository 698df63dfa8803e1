#include "run/driver.h"

#include <optional>
#include <span>
#include <string>

#include "common/failure.h"
#include "common/interrupt.h"
#include "fs/file.h"
#include "fs/folders.h"
#include "fs/names.h"
#include "fs/path.h"
#include "fs/file_times.h"
#include "fs/whole_file.h"
#include "run/examine.h"
#include "run/output.h"
#include "console/line.h"
#include "run/progress.h"
#include "run/record.h"

namespace rak::run {

namespace {

// A console message starts on a clean line: a progress line on the same
// terminal is erased first.
void tell(console::ConsoleStream& console, std::string_view message) {
  console::clearProgressLine();
  console::consoleWrite(console, message);
}

}  // namespace

void ensureOutputFolder(const RunSettings& settings, console::ConsoleStream& console) {
  if (fs::pathExists(settings.outputBase)) return;
  try {
    fs::mkdirRecurse(settings.outputBase);
  } catch (const Exception&) {
    tell(console, "Exception occured at mkdirRecurse\n");
  }
}

ExaminedRecord readAndExamineRecord(std::string_view path, ErrorLog& log, RecordBuffer& buffer,
                                    RunPatterns& patterns, fs::FileMode mode) {
  ExaminedRecord record;
  // Checked and formed for the system once, for the times and the open.
  const fs::CheckedName name = fs::checkedName(path);
  record.times = fs::readFileTimes(name);

  std::optional<fs::File> file = tryOpen(name, mode);
  if (!file) {
    logRecordOpenError(log, path);
    record.result.outcome = RecordOutcome::OpenError;
    return record;
  }
  record.bytes = readRecordBytes(*file, buffer);
  // A record too big to hold is skipped as one whose read failed.
  const bool readFailed = file->readFailed() || buffer.recordRefused;
  file->close();
  record.result.bytesRead = record.bytes.size();
  if (readFailed) {
    logRecordReadError(log, path);
    record.result.outcome = RecordOutcome::ReadError;
    return record;
  }
  record.examination = examineRecord(path, record.bytes, buffer.keys, log, patterns);
  record.result.warnings = record.examination.warnings;
  record.result.outcome = record.examination.outcome;
  return record;
}

std::string convertedFilePath(const RunSettings& settings, std::string_view outputName) {
  return fs::joinPath(settings.outputBase, outputName);
}

RecordResult convertRecord(std::string_view path, const RunSettings& settings, ErrorLog& log,
                           RecordBuffer& buffer, RunPatterns& patterns, std::string* convertedPath) {
  ExaminedRecord record = readAndExamineRecord(path, log, buffer, patterns);
  if (record.result.outcome != RecordOutcome::Converted) return record.result;
  const std::span<char> body = record.examination.body;
  const std::string outputPath = convertedFilePath(settings, record.examination.outputName);
  record.result.outcome =
      writeConvertedFile(outputPath, {body.data(), body.size()}, record.times, log);
  if (convertedPath != nullptr && record.result.outcome == RecordOutcome::Converted) {
    *convertedPath = outputPath;
  }
  return record.result;
}

std::string errorLogPath(const RunSettings& settings) {
  return fs::joinPath(settings.outputBase, kErrorLogName);
}

bool writeErrorLog(const ErrorLog& log, const RunSettings& settings,
                   console::ConsoleStream& console) {
  if (log.text.empty()) return false;  // an older log stays untouched
  const std::string logPath = errorLogPath(settings);
  std::optional<fs::File> file = tryOpen(logPath, fs::FileMode::CreateOrTruncate);
  if (!file) {
    tell(console, "LOG File Create Error: " + logPath + "\r\n\n");
    return false;
  }
  const std::size_t written = file->write(log.text);
  file->close();
  removeIfInterrupted(logPath);  // the log of an interrupted run is not written
  if (written != log.text.size()) {
    tell(console, "LOG File Write Error: " + logPath + "\r\n\n");
    removeIncompleteFile(logPath);
    return false;
  }
  return true;
}

namespace {

void runPhases(console::ConsoleStream& console, Progress& progress) {
  const RunSettings settings = loadSettings();
  ensureOutputFolder(settings, console);
  const std::string targetText = fs::readWholeFile(kTargetListFile);
  const TargetList targets = makeTargetList(targetText);
  progress.recordsListed = targets.recordCount;
  ErrorLog log;
  RecordBuffer buffer;  // every record is read into it in turn
  RunPatterns patterns = compileRunPatterns();  // and searched with these
  std::size_t position = 0;
  while (const std::optional<std::string_view> line = nextTargetLine(targets.text, position)) {
    stopIfInterrupted();
    // Joined only now: a list of many lines below a long rakbase would
    // otherwise hold every long path at once.
    const std::string path = fs::joinPath(settings.recordBase, *line);
    showRecordStarting(progress, path);
    std::string convertedPath;
    countRecord(progress, convertRecord(path, settings, log, buffer, patterns, &convertedPath));
    if (!convertedPath.empty()) noteConvertedFile(progress, convertedPath);
  }
  stopIfInterrupted();
  const bool logWritten = writeErrorLog(log, settings, console);
  const LogResult logResult = logWritten         ? LogResult::Written
                              : log.text.empty() ? LogResult::NothingLogged
                                                 : LogResult::NotWritten;
  showSummary(progress, settings.outputBase, errorLogPath(settings), logResult);
}

}  // namespace

void runConversion(console::ConsoleStream& console, bool showProgress) {
  Progress progress = startProgress(showProgress);
  try {
    runPhases(console, progress);
  } catch (...) {
    console::clearProgressLine();  // the top level's report starts on a clean line
    throw;
  }
}

}  // namespace rak::run

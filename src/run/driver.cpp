#include "run/driver.h"

#include <optional>
#include <string>
#include <utility>

#include "common/failure.h"
#include "common/interrupt.h"
#include "fs/file.h"
#include "fs/folders.h"
#include "fs/path.h"
#include "fs/whole_file.h"
#include "run/output.h"
#include "console/line.h"
#include "run/progress.h"
#include "run/record.h"
#include "run/walk.h"

namespace rak::run {

namespace {

// A console message starts on a clean line: a progress line on the same
// terminal is erased first.
void tell(console::ConsoleStream& console, std::string_view message) {
  console::clearProgressLine();
  console::consoleWrite(console, message);
}

}  // namespace

std::string logCreateErrorMessage(std::string_view logPath) {
  return "LOG File Create Error: " + std::string(logPath) + "\r\n\n";
}

std::string logWriteErrorMessage(std::string_view logPath) {
  return "LOG File Write Error: " + std::string(logPath) + "\r\n\n";
}

void ensureOutputFolder(const RunSettings& settings, console::ConsoleStream& console) {
  if (fs::pathExists(settings.outputBase)) return;
  try {
    fs::mkdirRecurse(settings.outputBase);
  } catch (const Exception&) {
    tell(console, kMkdirFailedMessage);
  }
}

std::string convertedFilePath(const RunSettings& settings, std::string_view outputName) {
  return fs::joinPath(settings.outputBase, outputName);
}

std::string writeVerdict(RecordVerdict& verdict, const RunSettings& settings, ErrorLog& log) {
  ConvertedFileNames names;
  if (!writeVerdict(verdict, settings, log, names)) return {};
  return std::move(names.path);
}

bool writeVerdict(RecordVerdict& verdict, const RunSettings& settings, ErrorLog& log,
                  ConvertedFileNames& names) {
  if (verdict.outcome != RecordOutcome::Converted) return false;
  fs::joinPathInto(names.path, settings.outputBase, verdict.outputName);
  verdict.outcome = writeConvertedFile(names.path, names.name,
                                       {verdict.body.data(), verdict.body.size()}, verdict.times,
                                       log);
  return verdict.outcome == RecordOutcome::Converted;
}

RecordVerdict convertRecord(std::string_view path, const RunSettings& settings, ErrorLog& log,
                            RecordBuffer& buffer, RunPatterns& patterns) {
  RecordVerdict verdict = readAndExamineRecord(path, log, buffer, patterns);
  writeVerdict(verdict, settings, log);
  return verdict;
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
    tell(console, logCreateErrorMessage(logPath));
    return false;
  }
  const std::size_t written = file->write(log.text);
  file->close();
  removeIfInterrupted(logPath);  // the log of an interrupted run is not written
  if (written != log.text.size()) {
    tell(console, logWriteErrorMessage(logPath));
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
  ConvertedFileNames converted;  // each record's names formed in turn
  walkTargets(settings, targets.text, log,
              {.readMode = fs::FileMode::ReadExisting,
               .starting = [&](const TargetRecord& record) {
                 showRecordStarting(progress, record.path);
               },
               .examined = [&](const TargetRecord&, RecordVerdict& verdict) {
                 const bool written = writeVerdict(verdict, settings, log, converted);
                 countRecord(progress, verdict);
                 if (written) noteConvertedFile(progress, converted.path);
               },
               .failed = {}});  // a failure ends the run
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

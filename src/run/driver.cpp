#include "run/driver.h"

#include <optional>
#include <string>

#include "common/failure.h"
#include "fs/file.h"
#include "fs/path.h"
#include "fs/times.h"
#include "run/examine.h"
#include "run/output.h"
#include "run/record.h"

namespace rak::run {

void ensureOutputFolder(const RunSettings& settings, ConsoleStream& console) {
  if (fs::pathExists(settings.outputBase)) return;
  try {
    fs::mkdirRecurse(settings.outputBase);
  } catch (const Exception&) {
    consoleWrite(console, "Exception occured at mkdirRecurse\n");
  }
}

void convertRecord(std::string_view path, const RunSettings& settings, ErrorLog& log) {
  const fs::FileTimes times = fs::readFileTimes(path);

  std::optional<fs::File> file;
  try {
    file.emplace(path, fs::FileMode::ReadExisting);
  } catch (const Exception&) {
    logRecordOpenError(log, path);
    return;
  }
  RecordBytes record = readRecordBytes(*file);
  file->close();

  const RecordExamination examined = examineRecord(path, record.bytes(), log);
  if (examined.verdict != RecordVerdict::Accepted) return;
  writeConvertedFile(fs::joinPath(settings.outputBase, examined.outputName),
                     {examined.body.data(), examined.body.size()}, times, log);
}

void writeErrorLog(const ErrorLog& log, const RunSettings& settings, ConsoleStream& console) {
  if (log.text.empty()) return;  // an older log stays untouched
  const std::string logPath = fs::joinPath(settings.outputBase, kErrorLogName);
  std::optional<fs::File> file;
  try {
    file.emplace(logPath, fs::FileMode::CreateOrTruncate);
  } catch (const Exception&) {
    consoleWrite(console, "LOG File Create Error: " + logPath + "\r\n\n");
    return;
  }
  const std::size_t written = file->write(log.text);
  file->close();
  if (written != log.text.size()) {
    consoleWrite(console, "LOG File Write Error: " + logPath + "\r\n\n");
  }
}

void runConversion(ConsoleStream& console) {
  const RunSettings settings = loadSettings();
  ensureOutputFolder(settings, console);
  const std::string targetList = fs::readWholeFile(kTargetListFile);
  ErrorLog log;
  for (const std::string& path : recordPaths(targetList, settings.recordBase)) {
    convertRecord(path, settings, log);
  }
  writeErrorLog(log, settings, console);
}

}  // namespace rak::run

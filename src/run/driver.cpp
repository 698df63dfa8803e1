#include "run/driver.h"

#include <optional>
#include <string>

#include "common/failure.h"
#include "fs/file.h"
#include "fs/path.h"
#include "fs/times.h"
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
  const bool readFailed = file->readFailed();
  file->close();
  if (readFailed) {
    logRecordReadError(log, path);
    return;
  }

  const std::optional<std::span<char>> text = recordText(record);
  if (!text) {
    logRecordTooShort(log, path);
    return;
  }
  const std::string_view textView(text->data(), text->size());
  if (std::optional<std::string> status = findStatus(textView)) {
    logRecordStatus(log, path, *status);
    return;
  }
  const RecordHeader header = readHeader(textView);
  logMissingHeaderValues(log, path, header);
  // Named while the header values still stand in the text.
  const std::string output = outputPath(settings.outputBase, header.url, header.referer);

  const std::span<char> body = removeHeaderLines(*text);
  const std::string_view bodyView(body.data(), body.size());
  if (bodyLooksLikeHtml(bodyView)) {
    logRecordHoldsHtml(log, path);
    return;
  }
  writeConvertedFile(output, bodyView, times, log);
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
    removeIncompleteFile(logPath);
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

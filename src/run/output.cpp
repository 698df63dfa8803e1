#include "run/output.h"

#include <optional>
#include <string>

#include "common/failure.h"
#include "common/interrupt.h"
#include "fs/file.h"
#include "fs/folders.h"
#include "fs/names.h"

namespace rak::run {

namespace {

// The piece `fromEnd` places before the end (1: the last one) of `text` cut
// at every "/", as splitOnPattern(text, "/") gives it (empty pieces count);
// empty when there are fewer pieces. Found from the end, so a text of
// millions of slashes costs no list of pieces.
std::string_view pieceFromEnd(std::string_view text, std::size_t fromEnd) {
  std::string_view before = text;  // the text up to the end of the piece wanted
  for (std::size_t passed = 1; passed < fromEnd; ++passed) {
    const std::size_t slash = before.rfind('/');
    if (slash == std::string_view::npos) return {};
    before = before.substr(0, slash);
  }
  const std::size_t slash = before.rfind('/');
  return slash == std::string_view::npos ? before : before.substr(slash + 1);
}

template <typename Name>
std::optional<fs::File> openUnlessRaised(const Name& name, fs::FileMode mode) {
  try {
    return std::optional<fs::File>(std::in_place, name, mode);
  } catch (const Exception&) {
    return std::nullopt;
  }
}

}  // namespace

std::string outputFilePart(std::string_view url, RunPatterns& runPatterns) {
  return patterns::replacePattern(runPatterns.fileNameBytes, pieceFromEnd(url, 1), "");
}

std::string outputName(std::string_view url, std::string_view referer,
                       RunPatterns& runPatterns) {
  std::string name;
  name.append(pieceFromEnd(referer, 3)).append("_");
  name.append(pieceFromEnd(referer, 2)).append("_");
  name.append(outputFilePart(url, runPatterns));
  return patterns::replacePattern(runPatterns.nameSeparators, name, "_");
}

std::optional<fs::File> tryOpen(std::string_view path, fs::FileMode mode) {
  return openUnlessRaised(path, mode);
}

std::optional<fs::File> tryOpen(const fs::CheckedName& name, fs::FileMode mode) {
  return openUnlessRaised(name, mode);
}

void removeIncompleteFile(std::string_view path) {
  try {
    fs::removeFile(path);
  } catch (const Exception&) {
  }
}

void removeIfInterrupted(std::string_view path) {
  // Checked before a short write is handled: an interrupt cuts writes short.
  if (!interruptRequested()) return;
  removeIncompleteFile(path);
  throw RunInterrupted{};
}

RecordOutcome writeConvertedFile(std::string_view path, std::string_view body,
                                 const fs::FileTimes& recordTimes, ErrorLog& log) {
  stopIfInterrupted();  // nothing is made after an interrupt
  // The name is checked and formed for the system once, for the open and the
  // times; a name the file services refuse is an open that failed.
  std::optional<fs::CheckedName> name;
  std::optional<fs::File> file;
  try {
    name.emplace(fs::checkedName(path));
    file.emplace(*name, fs::FileMode::CreateOrTruncate);
  } catch (const Exception&) {
  }
  if (!file) {
    logOutputOpenError(log, path);
    return RecordOutcome::OutputOpenError;
  }
  const std::size_t written = file->write(body);
  file->close();
  // Whole or not, a file without the record's times would pass for a
  // good conversion later: an interrupt now takes it away again.
  removeIfInterrupted(path);
  if (written != body.size()) {
    logOutputWriteError(log, path);
    removeIncompleteFile(path);
    return RecordOutcome::OutputWriteError;
  }
  fs::applyFileTimes(*name, recordTimes.lastAccessTime, recordTimes.lastWriteTime);
  return RecordOutcome::Converted;
}

}  // namespace rak::run

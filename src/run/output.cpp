#include "run/output.h"

#include <optional>
#include <string>
#include <vector>

#include "common/failure.h"
#include "fs/file.h"
#include "fs/path.h"
#include "patterns/regexp.h"

namespace rak::run {

namespace {

using patterns::replacePattern;
using patterns::splitOnPattern;

// The piece `fromEnd` places before the end (1: the last one); empty when
// the list is shorter.
std::string_view pieceFromEnd(const std::vector<std::string_view>& pieces, std::size_t fromEnd) {
  return pieces.size() >= fromEnd ? pieces[pieces.size() - fromEnd] : std::string_view{};
}

// Removes a converted file that was left incomplete. A failure leaves the
// short file behind, which the log line already tells.
void removeIncompleteFile(std::string_view path) {
  try {
    fs::removeFile(path);
  } catch (const Exception&) {
  }
}

}  // namespace

std::string outputFilePart(std::string_view url) {
  const std::vector<std::string_view> pieces = splitOnPattern(url, "/");
  // A class of ten bytes: / : * ? " > < | , ; (the slash escaped).
  return replacePattern(pieceFromEnd(pieces, 1), "[\\/:*?\"><|,;]", "", "g");
}

std::string outputName(std::string_view url, std::string_view referer) {
  const std::vector<std::string_view> pieces = splitOnPattern(referer, "/");
  std::string name;
  name.append(pieceFromEnd(pieces, 3)).append("_");
  name.append(pieceFromEnd(pieces, 2)).append("_");
  name.append(outputFilePart(url));
  return replacePattern(name, "[\\\\:]", "_", "g");
}

std::string outputPath(std::string_view outputBase, std::string_view url,
                       std::string_view referer) {
  return fs::joinPath(outputBase, outputName(url, referer));
}

RecordOutcome writeConvertedFile(std::string_view path, std::string_view body,
                                 const fs::FileTimes& recordTimes, ErrorLog& log) {
  std::optional<fs::File> file;
  try {
    file.emplace(path, fs::FileMode::CreateOrTruncate);
  } catch (const Exception&) {
    logOutputOpenError(log, path);
    return RecordOutcome::OutputOpenError;
  }
  const std::size_t written = file->write(body);
  file->close();
  if (written != body.size()) {
    logOutputWriteError(log, path);
    removeIncompleteFile(path);
    return RecordOutcome::OutputWriteError;
  }
  fs::applyFileTimes(path, recordTimes.lastAccessTime, recordTimes.lastWriteTime);
  return RecordOutcome::Converted;
}

}  // namespace rak::run

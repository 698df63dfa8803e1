#include "run/output.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "common/failure.h"
#include "common/interrupt.h"
#include "fs/file.h"
#include "fs/folders.h"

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

// What an output name does with each byte: the URL's piece drops
// / : * ? " > < | , ; and every backslash and colon left becomes "_".
constexpr std::uint8_t kDroppedFromFilePart = 1;
constexpr std::uint8_t kBecomesUnderscore = 2;
constexpr std::array<std::uint8_t, 256> kNameBytes = [] {
  std::array<std::uint8_t, 256> table{};
  for (const char byte : std::string_view("/:*?\"><|,;")) {
    table[static_cast<std::uint8_t>(byte)] |= kDroppedFromFilePart;
  }
  table['\\'] |= kBecomesUnderscore;
  table[':'] |= kBecomesUnderscore;
  return table;
}();

// Appends `piece` to the name at `to`, byte by byte as the table says,
// dropping the bytes flagged `dropped`; where the name now ends.
char* appendNamePiece(char* to, std::string_view piece, std::uint8_t dropped) {
  for (const char byte : piece) {
    const std::uint8_t what = kNameBytes[static_cast<std::uint8_t>(byte)];
    if ((what & dropped) != 0) continue;
    *to++ = (what & kBecomesUnderscore) != 0 ? '_' : byte;
  }
  return to;
}

}  // namespace

std::string outputName(std::string_view url, std::string_view referer) {
  const std::string_view thirdLast = pieceFromEnd(referer, 3);
  const std::string_view secondLast = pieceFromEnd(referer, 2);
  const std::string_view filePiece = pieceFromEnd(url, 1);
  std::string name(thirdLast.size() + secondLast.size() + filePiece.size() + 2, '\0');
  char* to = appendNamePiece(name.data(), thirdLast, 0);
  *to++ = '_';
  to = appendNamePiece(to, secondLast, 0);
  *to++ = '_';
  to = appendNamePiece(to, filePiece, kDroppedFromFilePart);  // the file part
  name.resize(static_cast<std::size_t>(to - name.data()));
  return name;
}

std::optional<fs::File> tryOpen(std::string_view path, fs::FileMode mode) {
  try {
    return std::optional<fs::File>(std::in_place, path, mode);
  } catch (const Exception&) {
    return std::nullopt;
  }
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
  std::optional<fs::File> file = tryOpen(path, fs::FileMode::CreateOrTruncate);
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
  fs::applyFileTimes(path, recordTimes.lastAccessTime, recordTimes.lastWriteTime);
  return RecordOutcome::Converted;
}

}  // namespace rak::run

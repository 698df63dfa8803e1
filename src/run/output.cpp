#include "run/output.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "common/failure.h"
#include "common/interrupt.h"
#include "fs/file.h"
#include "fs/folders.h"
#include "fs/names.h"

namespace rak::run {

namespace {

// The offset of the last "/" before `end` in `text`, or npos; eight bytes
// a step, for the pieces of a long referring page are found from its end.
std::size_t lastSlashBefore(std::string_view text, std::size_t end) {
  constexpr std::uint64_t kSlashes = 0x2F2F2F2F2F2F2F2Fu;
  constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7Fu;
  for (; end >= 8; end -= 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + end - 8, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    // A byte of `differs` is 0 exactly where the text holds a slash; the
    // high bit of each byte of `slashes` is then set there, and only there
    // (no carry crosses from one byte into the next).
    const std::uint64_t differs = word ^ kSlashes;
    const std::uint64_t slashes = ~(((differs & kLowBits) + kLowBits) | differs) & ~kLowBits;
    if (slashes != 0) return end - 8 + static_cast<std::size_t>(63 - std::countl_zero(slashes)) / 8;
  }
  while (end-- > 0) {
    if (text[end] == '/') return end;
  }
  return std::string_view::npos;
}

// The last three pieces of `text` cut at every "/", as splitOnPattern(text,
// "/") gives them (empty pieces count; a missing piece is empty), found
// from the end, so a text of millions of slashes costs no list of pieces.
// With `wanted` 1 only the last piece is looked for.
struct LastPieces {
  std::string_view thirdLast, secondLast, last;
};
LastPieces lastPieces(std::string_view text, std::size_t wanted = 3) {
  std::array<std::size_t, 3> slashes{};  // the last three, from the end
  std::size_t found = 0;
  for (std::size_t end = text.size(); found < wanted;) {
    const std::size_t slash = lastSlashBefore(text, end);
    if (slash == std::string_view::npos) break;
    slashes[found++] = slash;
    end = slash;
  }
  // The piece between the slash `k` places from the end (3: the third-last)
  // and the next one, from the start of the text where there is none.
  const auto piece = [&](std::size_t k) -> std::string_view {
    if (k > found + 1) return {};
    const std::size_t start = k <= found ? slashes[k - 1] + 1 : 0;
    const std::size_t end = k == 1 ? text.size() : slashes[k - 2];
    return text.substr(start, end - start);
  };
  return {piece(3), piece(2), piece(1)};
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

// Appends a piece of the referring page to the name at `to`, its
// backslashes and colons as "_"; where the name now ends. Copied whole, then
// mapped in one pass without branches, which the compiler can vectorise.
char* appendPagePiece(char* to, std::string_view piece) {
  if (piece.empty()) return to;
  std::memcpy(to, piece.data(), piece.size());
  for (std::size_t at = 0; at < piece.size(); ++at) {
    to[at] = to[at] == '\\' || to[at] == ':' ? '_' : to[at];
  }
  return to + piece.size();
}

// Appends the file part to the name at `to`, byte by byte as the table
// says, dropping the bytes it drops; where the name now ends.
char* appendFilePart(char* to, std::string_view piece) {
  for (const char byte : piece) {
    const std::uint8_t what = kNameBytes[static_cast<std::uint8_t>(byte)];
    // Written whatever it is, and kept only when not dropped: no branch a byte.
    *to = (what & kBecomesUnderscore) != 0 ? '_' : byte;
    to += (what & kDroppedFromFilePart) == 0 ? 1 : 0;
  }
  return to;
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

std::string outputName(std::string_view url, std::string_view referer) {
  std::string name;
  outputNameInto(name, url, referer);
  return name;
}

void outputNameInto(std::string& name, std::string_view url, std::string_view referer) {
  const LastPieces refererPieces = lastPieces(referer);
  const std::string_view thirdLast = refererPieces.thirdLast;
  const std::string_view secondLast = refererPieces.secondLast;
  const std::string_view filePiece = lastPieces(url, 1).last;
  name.resize(thirdLast.size() + secondLast.size() + filePiece.size() + 2);
  char* to = appendPagePiece(name.data(), thirdLast);
  *to++ = '_';
  to = appendPagePiece(to, secondLast);
  *to++ = '_';
  to = appendFilePart(to, filePiece);
  name.resize(static_cast<std::size_t>(to - name.data()));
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
  fs::CheckedName nameStorage;
  return writeConvertedFile(path, nameStorage, body, recordTimes, log);
}

RecordOutcome writeConvertedFile(std::string_view path, fs::CheckedName& nameStorage,
                                 std::string_view body, const fs::FileTimes& recordTimes,
                                 ErrorLog& log) {
  stopIfInterrupted();  // nothing is made after an interrupt
  // The name is checked and formed for the system once, for the open and the
  // times; a name the file services refuse is an open that failed.
  const fs::CheckedName* name = nullptr;
  std::optional<fs::File> file;
  try {
    name = &fs::checkedNameInto(path, nameStorage);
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

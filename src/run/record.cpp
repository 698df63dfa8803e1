#include "run/record.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "common/interrupt.h"
#include "patterns/regexp.h"

namespace rak::run {

namespace {

constexpr std::array<std::string_view, 4> kHeaderKeys = {"ContentType", "LastModified", "URL",
                                                         "Referer"};

std::string_view asView(std::span<const char> bytes) { return {bytes.data(), bytes.size()}; }

// The room a record of `sizeSeen` bytes needs: its bytes and one block more,
// so that the read which reaches the end still has a whole block of room.
std::size_t roomFor(std::int64_t sizeSeen) {
  return static_cast<std::size_t>(std::max<std::int64_t>(sizeSeen, 0)) + kRecordBlockSize;
}

// New storage of `capacity` bytes that starts with the first `keep` bytes
// of the old. With nothing to keep, the old storage goes first, so that the
// two are never held at once.
void replaceStorage(RecordBuffer& buffer, std::size_t capacity, std::size_t keep) {
  if (keep == 0) {
    buffer.storage.reset();
    buffer.capacity = 0;
  }
  auto storage = std::make_unique_for_overwrite<char[]>(capacity);
  if (keep > 0) std::memcpy(storage.get(), buffer.storage.get(), keep);
  buffer.storage = std::move(storage);
  buffer.capacity = capacity;
}

// Makes room for one more block after the `length` bytes read so far of a
// file that has grown past the room it had: at least twice the room.
void growDuringRecord(RecordBuffer& buffer, std::size_t length, std::int64_t sizeSeen) {
  if (buffer.capacity - length >= kRecordBlockSize) return;
  replaceStorage(buffer,
                 std::max({buffer.capacity * 2, length + kRecordBlockSize, roomFor(sizeSeen)}),
                 length);
}

}  // namespace

void prepareForRecord(RecordBuffer& buffer, std::int64_t sizeSeen) {
  const std::size_t needed = roomFor(sizeSeen);
  if (needed > buffer.capacity / 4) {
    buffer.bytesOfSmallRecords = 0;
  } else {
    buffer.bytesOfSmallRecords += needed - kRecordBlockSize;
  }
  const bool givingBack = buffer.capacity > kRecordBufferAlwaysKept &&
                          buffer.bytesOfSmallRecords >= kRecordBufferGiveBackAfter * buffer.capacity;
  if (needed <= buffer.capacity && !givingBack) return;
  replaceStorage(buffer, needed, 0);
  buffer.bytesOfSmallRecords = 0;
}

std::span<char> readRecordBytes(fs::File& file, RecordBuffer& buffer) {
  std::size_t length = 0;
  // The end test asks for the size before every block anyway, so the buffer
  // is sized from what it saw instead of from a size query of its own.
  while (!file.atEnd()) {
    stopIfInterrupted();  // a record of gigabytes takes a while to read
    if (length == 0) {
      prepareForRecord(buffer, file.sizeAtLastEndTest());
    } else {
      growDuringRecord(buffer, length, file.sizeAtLastEndTest());
    }
    const std::size_t count = file.read(buffer.storage.get() + length, kRecordBlockSize);
    // The end, or a failed read, which file.readFailed() goes on telling.
    if (count == 0) break;
    length += count;
  }
  return {buffer.storage.get(), length};
}

std::optional<std::span<char>> recordText(std::span<char> fileBytes) {
  if (fileBytes.size() < kRecordPrefixSize) return std::nullopt;
  return fileBytes.subspan(kRecordPrefixSize);
}

std::size_t logMissingHeaderValues(ErrorLog& log, std::string_view path,
                                   const RecordHeader& header) {
  const std::array<std::string_view, 4> values = {header.contentType, header.lastModified,
                                                  header.url, header.referer};
  std::size_t warnings = 0;
  for (std::size_t key = 0; key < kHeaderKeys.size(); ++key) {
    if (!values[key].empty()) continue;
    logMissingHeaderValue(log, path, kHeaderKeys[key]);
    ++warnings;
  }
  return warnings;
}

std::span<char> removeFirstMatch(std::span<char> text, std::string_view pattern) {
  patterns::RegExp expression(pattern);
  return removeFirstMatch(text, expression);
}

std::span<char> removeFirstMatch(std::span<char> text, patterns::RegExp& expression) {
  if (!expression.search(asView(text), 0)) return text;
  const patterns::regmatch_t match = expression.matches()[0];
  const auto start = static_cast<std::size_t>(match.rm_so);
  const auto length = static_cast<std::size_t>(match.rm_eo - match.rm_so);
  std::memmove(text.data() + length, text.data(), start);
  return text.subspan(length);
}

std::span<char> removeHeaderLines(std::span<char> text, RunPatterns& runPatterns) {
  for (patterns::RegExp& line : runPatterns.headerLines) text = removeFirstMatch(text, line);
  return text;
}

bool bodyLooksLikeHtml(std::string_view body, RunPatterns& runPatterns) {
  return patterns::findPattern(runPatterns.html, body.substr(0, kHtmlTestLength)) >= 0;
}

}  // namespace rak::run

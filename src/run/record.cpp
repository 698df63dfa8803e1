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

// Makes room for one more block after the bytes read so far. The buffer is
// sized from the size the end test has just seen, with one block more, so
// that the read which reaches the end still has a whole block of room; a file
// that has grown past it since gets at least twice the room.
void reserveBlock(RecordBytes& record, std::int64_t sizeSeen) {
  if (record.capacity - record.length >= kRecordBlockSize) return;
  const std::size_t wholeFile =
      static_cast<std::size_t>(std::max<std::int64_t>(sizeSeen, 0)) + kRecordBlockSize;
  const std::size_t capacity =
      std::max({record.capacity * 2, record.length + kRecordBlockSize, wholeFile});
  auto storage = std::make_unique_for_overwrite<char[]>(capacity);
  if (record.length > 0) std::memcpy(storage.get(), record.storage.get(), record.length);
  record.storage = std::move(storage);
  record.capacity = capacity;
}

}  // namespace

RecordBytes readRecordBytes(fs::File& file) {
  RecordBytes record;
  // The end test asks for the size before every block anyway, so the buffer
  // is sized from what it saw instead of from a size query of its own.
  while (!file.atEnd()) {
    stopIfInterrupted();  // a record of gigabytes takes a while to read
    reserveBlock(record, file.sizeAtLastEndTest());
    std::size_t count = file.read(record.storage.get() + record.length, kRecordBlockSize);
    // The end, or a failed read, which file.readFailed() goes on telling.
    if (count == 0) break;
    record.length += count;
  }
  return record;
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
  if (!expression.search(asView(text), 0)) return text;
  const patterns::regmatch_t match = expression.matches()[0];
  const auto start = static_cast<std::size_t>(match.rm_so);
  const auto length = static_cast<std::size_t>(match.rm_eo - match.rm_so);
  std::memmove(text.data() + length, text.data(), start);
  return text.subspan(length);
}

std::span<char> removeHeaderLines(std::span<char> text) {
  for (std::string_view key : kHeaderKeys) {
    text = removeFirstMatch(text, std::string(key) + "=([^\r\n]+)\r\n");
  }
  return text;
}

bool bodyLooksLikeHtml(std::string_view body) {
  return patterns::findPattern(body.substr(0, kHtmlTestLength), "html", "i") >= 0;
}

}  // namespace rak::run

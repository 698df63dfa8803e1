#include "run/record.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <utility>

#include "common/interrupt.h"
#include "patterns/regexp.h"

namespace rak::run {

namespace {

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

// Room for the next block of a record of which `length` bytes are read and
// whose last end test saw `sizeSeen` bytes; false when the record is too big
// to hold or the room cannot be had.
bool makeRoom(RecordBuffer& buffer, std::size_t length, std::int64_t sizeSeen) {
  const std::uint64_t needed =
      std::max<std::uint64_t>(static_cast<std::uint64_t>(std::max<std::int64_t>(sizeSeen, 0)),
                              length + kRecordBlockSize);
  if (needed > kRecordAlwaysHeld && needed > largestRecordHeld()) return false;
  try {
    if (length == 0) {
      prepareForRecord(buffer, sizeSeen);
    } else {
      growDuringRecord(buffer, length, sizeSeen);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Lets the storage go after a record too big to hold.
void refuseRecord(RecordBuffer& buffer) {
  buffer.storage.reset();
  buffer.capacity = 0;
  buffer.bytesOfSmallRecords = 0;
  buffer.recordRefused = true;
}

bool isStopByte(char byte) { return byte == '\r' || byte == '\n' || byte == '\0'; }

using FoundLines = std::array<std::optional<LineSpan>, kHeaderKeyCount>;

// The lines found, in the order they stand in (an insertion sort: four
// lines at most); how many there are.
std::size_t linesInOrder(const FoundLines& found, std::array<LineSpan, kHeaderKeyCount>& lines) {
  std::size_t count = 0;
  for (const std::optional<LineSpan>& line : found) {
    if (!line) continue;
    std::size_t at = count++;
    for (; at > 0 && lines[at - 1].start > line->start; --at) lines[at] = lines[at - 1];
    lines[at] = *line;
  }
  return count;
}

// Whether cutting the lines (in the order they stand in) together gives
// what removing them one after another, in key order, from what the earlier
// removals left, gives. It does when no two overlap and each run of lines
// that follow one another directly starts the text or follows a CR, LF or
// NUL, and its cut puts no LF right after a CR: then no removal, whatever
// its order, joins two stretches between stop bytes (so no key occurrence
// is made or moved) and no match gains the CR LF that makes it a line, so
// each later key's first line stays the one the scan found.
bool cuttingTogetherKeepsTheOrder(std::string_view text, std::span<const LineSpan> lines) {
  for (std::size_t first = 0; first < lines.size();) {
    std::size_t last = first;
    while (last + 1 < lines.size() && lines[last + 1].start == lines[last].end) ++last;
    if (last + 1 < lines.size() && lines[last + 1].start < lines[last].end) return false;
    const std::size_t before = lines[first].start;
    const std::size_t after = lines[last].end;
    if (before > 0) {
      const char previous = text[before - 1];
      if (!isStopByte(previous)) return false;
      if (previous == '\r' && after < text.size() && text[after] == '\n') return false;
    }
    first = last + 1;
  }
  return true;
}

// The text without the lines, in one compaction: the pieces before each
// line move forward, the last piece (the body) stays where it is.
std::span<char> cutLines(std::span<char> text, std::span<const LineSpan> lines) {
  if (lines.empty()) return text;
  std::size_t to = lines.back().end;
  for (std::size_t k = lines.size(); k-- > 0;) {
    const std::size_t pieceStart = k == 0 ? 0 : lines[k - 1].end;
    const std::size_t pieceLength = lines[k].start - pieceStart;
    if (pieceLength == 0) continue;
    to -= pieceLength;
    std::memmove(text.data() + to, text.data() + pieceStart, pieceLength);
  }
  return text.subspan(to);
}

char lowerAscii(char byte) { return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + 32) : byte; }

}  // namespace

std::uint64_t largestRecordHeld() {
  static const std::uint64_t largest = std::max(kRecordAlwaysHeld, machineMemoryBytes() / 2);
  return largest;
}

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
  buffer.keys = startKeyScan(kRecordPrefixSize);
  buffer.recordRefused = false;
  // The end test asks for the size before every block anyway, so the buffer
  // is sized from what it saw instead of from a size query of its own.
  while (!file.atEnd()) {
    stopIfInterrupted();  // a record of gigabytes takes a while to read
    // Mostly the room made before the first block still holds the next.
    const bool roomForBlock = length > 0 && buffer.capacity - length >= kRecordBlockSize;
    if (!roomForBlock && !makeRoom(buffer, length, file.sizeAtLastEndTest())) {
      refuseRecord(buffer);
      return {};
    }
    const std::size_t count = file.read(buffer.storage.get() + length, kRecordBlockSize);
    // The end, or a failed read, which file.readFailed() goes on telling.
    if (count == 0) break;
    length += count;
    // While the blocks are in cache.
    if (length - buffer.keys.scannedTo >= kKeysScannedEvery) {
      scanKeys(buffer.keys, {buffer.storage.get(), length});
    }
  }
  finishKeyScan(buffer.keys, {buffer.storage.get(), length});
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
  for (std::size_t header = 0; header < kHeaderKeyCount; ++header) {
    if (!values[header].empty()) continue;
    logMissingHeaderValue(log, path, headerKeyName(header));
    ++warnings;
  }
  return warnings;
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

std::array<std::optional<LineSpan>, kHeaderKeyCount> headerLinesFound(const KeyScan& scan) {
  FoundLines lines;
  for (std::size_t header = 0; header < kHeaderKeyCount; ++header) {
    const KeyFound& found = scan.keys[header + 1];
    if (!found.lined) continue;
    lines[header] = LineSpan{found.lineStart - scan.textStart, found.lineEnd - scan.textStart};
  }
  return lines;
}

std::span<char> removeHeaderLines(std::span<char> text, const FoundLines& found,
                                  RunPatterns& runPatterns) {
  std::array<LineSpan, kHeaderKeyCount> inOrder{};
  const std::span<const LineSpan> lines(inOrder.data(), linesInOrder(found, inOrder));
  if (!cuttingTogetherKeepsTheOrder({text.data(), text.size()}, lines)) {
    return removeHeaderLines(text, runPatterns);
  }
  return cutLines(text, lines);
}

bool bodyLooksLikeHtml(std::string_view body) {
  const std::string_view head = body.substr(0, kHtmlTestLength);
  for (std::size_t at = 0; at + 4 <= head.size(); ++at) {
    if (lowerAscii(head[at]) == 'h' && lowerAscii(head[at + 1]) == 't' &&
        lowerAscii(head[at + 2]) == 'm' && lowerAscii(head[at + 3]) == 'l') {
      return true;
    }
  }
  return false;
}

}  // namespace rak::run

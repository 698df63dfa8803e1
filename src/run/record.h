// Reading one record file and the checks that decide whether it is converted.
//
// A record file is a four-byte prefix, then the record text: header lines
// ("ContentType=", "LastModified=", "URL=", "Referer=", and "STATUS=" for a
// failed download) followed by the downloaded bytes. Every search runs over
// the whole record text, header and body alike.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fs/file.h"
#include "fs/names.h"
#include "patterns/regexp.h"
#include "run/error_log.h"
#include "run/record_keys.h"
#include "run/run_patterns.h"

namespace rak::run {

inline constexpr std::size_t kRecordBlockSize = 1000;
inline constexpr std::size_t kRecordPrefixSize = 4;
inline constexpr std::size_t kHtmlTestLength = 10;
// The keys are looked for in the blocks read whenever they add up to this
// much: while the bytes are still in the processor's cache, and seldom
// enough that what each scan costs to start is little beside the bytes.
inline constexpr std::size_t kKeysScannedEvery = 16 * kRecordBlockSize;

// The storage that a run reads its records into, one record after another.
// It outlives the records: it grows when a record needs more room than it
// has and is otherwise kept, so that a big record's pages are faulted in
// once for the run, not once for every record, and the freed buffers of
// records of many sizes never leave the heap larger than the largest one.
// Only the storage is kept: a record's bytes in it are that record's only
// while it is converted, and the next record is read over them.
struct RecordBuffer {
  std::unique_ptr<char[]> storage;
  std::size_t capacity = 0;
  // The bytes of the records read one after another since one last needed
  // more than a quarter of the storage.
  std::uint64_t bytesOfSmallRecords = 0;
  // The keys of the record last read, found block by block as it was read.
  KeyScan keys{};
  // The record last read was too big to hold: larger than
  // largestRecordHeld(), or its storage could not be had. Nothing of it was
  // kept, and the storage was let go.
  bool recordRefused = false;
  // The name of the record being read, checked and in the system's form:
  // formed into the same strings for each record, so that no record's name
  // costs storage of its own.
  fs::CheckedName recordName;
  // The storage of the next record's output name: the walk takes each
  // verdict's name back once the visitor is done with it.
  std::string outputName;
};

// A record up to this size is always read; a bigger one only up to half the
// machine's memory. A record of more than that would take the memory the
// rest of the machine needs, if the system let it be had at all, so it is
// refused before any storage is asked for, as a read that fails.
inline constexpr std::uint64_t kRecordAlwaysHeld = std::uint64_t{1} << 30;
// The larger of kRecordAlwaysHeld and half the machine's memory (asked of
// the system only for a record bigger than kRecordAlwaysHeld).
std::uint64_t largestRecordHeld();
// The machine's memory in bytes, as the system tells it (0 when it does not).
std::uint64_t machineMemoryBytes();

// A buffer up to this size is kept whatever records follow: faulting it in
// again would cost at most 2,048 page faults, and what it holds idle stays
// within the memory a run may take beyond its largest record anyway.
inline constexpr std::size_t kRecordBufferAlwaysKept = std::size_t{8} << 20;

// A bigger buffer is given back once the records that follow it, each
// needing at most a quarter of it, have read this many times its size one
// after another. Faulting a buffer's pages in again costs some two fifths of
// reading as many bytes in blocks (on a Linux virtual machine, 29 ms against
// 74 ms for 50 MiB: one fault a 4 KiB page against four reads, four end
// tests and their copies), so even when big records keep coming back after
// such stretches, faulting them in again adds under 3% to the stretch; and
// the run's peak was reached with the big record anyway, so holding its
// storage idle a while longer takes nothing from the rest of the machine
// that the run had not already taken. What it spares is a long tail of
// small records holding a big record's memory to the end of the run.
inline constexpr std::uint64_t kRecordBufferGiveBackAfter = 16;

// Before a record's first block, with the size its first end test saw:
// room for the whole record (its bytes and one block more, for the read
// that reaches the end), and a big buffer given back after a long stretch
// of much smaller records.
void prepareForRecord(RecordBuffer& buffer, std::int64_t sizeSeen);

// Reads `file` in blocks of 1000 bytes while it is not at its end, into
// `buffer` (grown when the file needs more room); the bytes read, at the
// start of its storage. The keys of the record text (after the prefix) are
// found in each block as it comes, into buffer.keys. A failed read ends the
// reading; file.readFailed() then tells that the bytes are not the whole
// record. A record too big to hold is not read: no bytes, and
// buffer.recordRefused. Raises RunInterrupted between blocks once an
// interrupt is requested.
std::span<char> readRecordBytes(fs::File& file, RecordBuffer& buffer);

// The record text: the bytes of the record file after its four-byte prefix;
// nullopt when the file is shorter than the prefix.
std::optional<std::span<char>> recordText(std::span<char> fileBytes);

// A warning line for each empty value, in the order of the keys; the number
// of lines written.
std::size_t logMissingHeaderValues(ErrorLog& log, std::string_view path, const RecordHeader& header);

// Removes the first match of `expression` from `text`, as replacePattern
// with an empty replacement does, but in place: the bytes before the match
// move forward over it, so the text now starts later in the same buffer and
// the long body behind a header line is never copied.
std::span<char> removeFirstMatch(std::span<char> text, patterns::RegExp& expression);

// The body: the text without the first well-formed line ("key=", at least one
// byte, CR LF) of each of the four keys, removed in the order of the keys,
// each from what the removals before it left.
std::span<char> removeHeaderLines(std::span<char> text, RunPatterns& patterns);

// A header line in the text: its key up to its CR LF, CR LF included.
struct LineSpan {
  std::size_t start = 0;
  std::size_t end = 0;
};
// The first well-formed line of each header key that a finished scan found,
// as offsets into the text that starts at the scan's textStart.
std::array<std::optional<LineSpan>, kHeaderKeyCount> headerLinesFound(const KeyScan& scan);

// As removeHeaderLines, from the lines the scan found in `text`: cut in one
// move when cutting them together gives what removing them one after
// another does (every line starts the text or follows a CR, LF or NUL, and
// no cut makes a new CR LF), else removed one after another by the run's
// patterns.
std::span<char> removeHeaderLines(std::span<char> text,
                                  const std::array<std::optional<LineSpan>, kHeaderKeyCount>& lines,
                                  RunPatterns& patterns);

// True when "html", in any letter case, lies whole within the first 10 bytes
// of the body, so starts at one of its first seven (within the whole body when
// it is shorter): "<!DOCTYPE html" passes, its "html" ends at byte 14.
bool bodyLooksLikeHtml(std::string_view body);

}  // namespace rak::run

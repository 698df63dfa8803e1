// Reading one record file and the checks that decide whether it is converted.
//
// A record file is a four-byte prefix, then the record text: header lines
// ("ContentType=", "LastModified=", "URL=", "Referer=", and "STATUS=" for a
// failed download) followed by the downloaded bytes. Every search runs over
// the whole record text, header and body alike.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fs/file.h"
#include "run/error_log.h"

namespace rak::run {

inline constexpr std::size_t kRecordBlockSize = 1000;
inline constexpr std::size_t kRecordPrefixSize = 4;
inline constexpr std::size_t kHtmlTestLength = 10;

// The bytes of a record file, read into one buffer that is sized from the
// file's size so that no block is copied twice.
struct RecordBytes {
  std::unique_ptr<char[]> storage;
  std::size_t capacity = 0;
  std::size_t length = 0;  // bytes read

  std::span<char> bytes() { return {storage.get(), length}; }
};

// The four values as views into the record text: a value may be as long as
// the record, so it is not copied. They hold only while the text is
// unchanged (removeHeaderLines moves it).
struct RecordHeader {
  std::string_view contentType;
  std::string_view lastModified;
  std::string_view url;
  std::string_view referer;
};

// Reads `file` in blocks of 1000 bytes while it is not at its end. A failed
// read ends the reading; file.readFailed() then tells that the bytes are not
// the whole record. Raises RunInterrupted between blocks once an interrupt
// is requested.
RecordBytes readRecordBytes(fs::File& file);

// The record text: the bytes of the record file after its four-byte prefix;
// nullopt when the file is shorter than the prefix.
std::optional<std::span<char>> recordText(std::span<char> fileBytes);

// A warning line for each empty value, in the order of the keys; the number
// of lines written.
std::size_t logMissingHeaderValues(ErrorLog& log, std::string_view path, const RecordHeader& header);

// Removes the first match of `pattern` from `text`, as replacePattern with an
// empty replacement does, but in place: the bytes before the match move
// forward over it, so the text now starts later in the same buffer and the
// long body behind a header line is never copied.
std::span<char> removeFirstMatch(std::span<char> text, std::string_view pattern);

// The body: the text without the first well-formed line ("key=", at least one
// byte, CR LF) of each of the four keys, removed in the order of the keys.
std::span<char> removeHeaderLines(std::span<char> text);

// True when "html", in any letter case, lies whole within the first 10 bytes
// of the body, so starts at one of its first seven (within the whole body when
// it is shorter): "<!DOCTYPE html" passes, its "html" ends at byte 14.
bool bodyLooksLikeHtml(std::string_view body);

}  // namespace rak::run

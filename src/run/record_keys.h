// The keys of a record text ("STATUS=" and the four header keys), found in
// one pass over the bytes as they are read, block after block.
//
// For each key the result is what visiting every match of the key followed
// by "[^\r\n]+" gives, keeping the last: matches do not overlap; a match runs
// from the key to the first CR, LF or NUL after it, or to the end of the
// text; a key directly followed by CR, LF, NUL or the end starts no match.
// So the matches of a key are, in each stretch of text free of CR, LF and
// NUL, its first occurrence there that some byte follows, running to the
// stretch's end. The scan keeps the last match of each key and the first one
// that CR LF ends: the key's first well-formed line, which the header
// removal takes.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace rak::run {

// Every key the record checks look for, each ending in "=": the status
// first, then the header keys in the order of RecordHeader and of the
// warnings. The run's patterns for the header lines are made from it too.
inline constexpr std::array<std::string_view, 5> kRecordKeys = {
    "STATUS=", "ContentType=", "LastModified=", "URL=", "Referer="};
inline constexpr std::size_t kStatusKey = 0;
inline constexpr std::size_t kHeaderKeyCount = kRecordKeys.size() - 1;

// Header key `header` (0: ContentType) as the warnings name it, without "=".
constexpr std::string_view headerKeyName(std::size_t header) {
  const std::string_view key = kRecordKeys[header + 1];
  return key.substr(0, key.size() - 1);
}

namespace detail {

constexpr bool keysFitTheScan() {
  for (std::size_t k = 0; k < kRecordKeys.size(); ++k) {
    const std::string_view key = kRecordKeys[k];
    // At least one byte before the "=", and no other "=" or line-ending byte.
    if (key.size() < 2 || key.back() != '=') return false;
    for (std::size_t at = 0; at + 1 < key.size(); ++at) {
      const char byte = key[at];
      if (byte == '=' || byte == '\r' || byte == '\n' || byte == '\0') return false;
    }
    for (std::size_t other = 0; other < k; ++other) {
      const std::string_view earlier = kRecordKeys[other];
      if (earlier[earlier.size() - 2] == key[key.size() - 2]) return false;
    }
  }
  return true;
}

}  // namespace detail

// The scan finds a key by its "=": each "=" ends at most one key, the one
// its previous byte names, so the byte before the "=" must tell the keys
// apart. A key must not hold a byte that ends a value either, so that a key
// always lies inside one stretch.
static_assert(detail::keysFitTheScan(),
              "each key ends in its only \"=\", holds no CR, LF or NUL, and the byte before "
              "its \"=\" differs from every other key's");

// The four values as views into the record text: a value may be as long as
// the record, so it is not copied. They hold only while the text is
// unchanged (the header removal moves it).
struct RecordHeader {
  std::string_view contentType;
  std::string_view lastModified;
  std::string_view url;
  std::string_view referer;
};

// What the scan knows of one key. Offsets count from the first byte scanned.
struct KeyFound {
  bool occurs = false;   // the key stands somewhere in the text
  bool matched = false;  // and some occurrence starts a match
  std::size_t start = 0;  // the last match, key included
  std::size_t end = 0;    // npos while its stretch runs on past the bytes read
  // The first match that CR LF follows: its line, CR LF included.
  bool lined = false;
  std::size_t lineStart = 0;
  std::size_t lineEnd = 0;
  // A match that ended at this stop byte, whose next byte is not read yet.
  std::size_t lineCheckAt = std::string_view::npos;
};

struct KeyScan {
  std::size_t textStart = 0;  // keys count only from here on
  std::size_t scannedTo = 0;  // every "=" before it has been looked at
  // The end of the stretch that holds the bytes after the latest key
  // looked at; while it is open, no stop byte was found up to here.
  std::size_t stretchEnd = 0;
  bool stretchOpen = false;
  std::array<KeyFound, kRecordKeys.size()> keys{};
};

// A scan of a text that starts at `textStart` of the bytes to come.
KeyScan startKeyScan(std::size_t textStart);
// Looks at what `bytes` (every byte so far, from the first) adds to what the
// scan has seen: called after each block is read, while it is in cache.
void scanKeys(KeyScan& scan, std::string_view bytes);
// Looks at the rest, once `bytes` holds the whole text.
void finishKeyScan(KeyScan& scan, std::string_view bytes);

// The status (the text of the last "STATUS=" match, key included; nullopt
// when the text holds no "STATUS=" at all) and the four header values, as
// views into the bytes (a status may be as long as its record).
struct RecordKeys {
  std::optional<std::string_view> status;
  RecordHeader header;
};
// From a finished scan of `bytes`.
RecordKeys recordKeysOf(const KeyScan& scan, std::string_view bytes);
// The keys of a whole text, scanned at once.
RecordKeys findRecordKeys(std::string_view text);

}  // namespace rak::run

#include "run/record_keys.h"

#include "run/record_keys_scan.h"

namespace rak::run {
namespace {

constexpr std::size_t npos = std::string_view::npos;

constexpr KeyBefore makeKeyBefore() {
  KeyBefore before{};
  for (std::size_t k = 0; k < kRecordKeys.size(); ++k) {
    const std::string_view key = kRecordKeys[k];
    before[static_cast<std::uint8_t>(key[key.size() - 2])] = static_cast<std::uint8_t>(k + 1);
  }
  return before;
}
constexpr KeyBefore kKeyBefore = makeKeyBefore();

// The first stop byte in [from, end), or end: the bytes a "[^\r\n]" run
// stops at (a negated class never takes NUL).
std::size_t findStop(std::string_view bytes, std::size_t from, std::size_t end) {
  return nextStopByte(bytes.data(), from, end);
}

// A match of `found` ended at the stop byte at `stop`: the key's line when
// CR LF stands there and it has none yet. With the byte after the stop not
// read yet, the test waits for it (`complete`: nothing more comes).
void checkLine(KeyFound& found, std::string_view bytes, std::size_t stop, bool complete) {
  found.lineCheckAt = npos;
  if (found.lined) return;
  if (stop + 1 >= bytes.size()) {
    if (!complete && stop < bytes.size()) found.lineCheckAt = stop;
    return;
  }
  if (bytes[stop] != '\r' || bytes[stop + 1] != '\n') return;
  found.lined = true;
  found.lineStart = found.start;
  found.lineEnd = stop + 2;
}

// The open stretch ends at `stop` (a stop byte, or the end of the text):
// so do the matches that run in it.
void closeStretch(KeyScan& scan, std::string_view bytes, std::size_t stop, bool complete) {
  scan.stretchEnd = stop;
  scan.stretchOpen = false;
  for (KeyFound& found : scan.keys) {
    if (!found.matched || found.end != npos) continue;
    found.end = stop;
    checkLine(found, bytes, stop, complete);
  }
}

// The stop bytes that end the stretch at or after `from`, looked for in
// the bytes read so far.
void findStretchEnd(KeyScan& scan, std::string_view bytes, std::size_t from, bool complete) {
  const std::size_t stop = findStop(bytes, from, bytes.size());
  if (stop < bytes.size() || complete) {
    closeStretch(scan, bytes, stop, complete);
  } else {
    scan.stretchEnd = stop;
    scan.stretchOpen = true;
  }
}

// The "=" at `equals` ends key k - 1 if the key's other bytes stand before
// it, inside the text.
void keyAt(KeyScan& scan, std::string_view bytes, std::size_t equals, std::size_t k,
           bool complete) {
  const std::string_view key = kRecordKeys[k];
  if (equals + 1 < scan.textStart + key.size()) return;
  const std::size_t start = equals + 1 - key.size();
  if (bytes.compare(start, key.size(), key) != 0) return;
  KeyFound& found = scan.keys[k];
  found.occurs = true;
  if (found.matched && start < found.end) return;  // inside its own last match
  const std::size_t afterKey = equals + 1;
  if (afterKey > scan.stretchEnd) findStretchEnd(scan, bytes, afterKey, complete);
  if (afterKey == scan.stretchEnd) return;  // no byte to take
  found.matched = true;
  found.start = start;
  found.end = scan.stretchOpen ? npos : scan.stretchEnd;
  if (!scan.stretchOpen) checkLine(found, bytes, scan.stretchEnd, complete);
}

// Where the "=" are looked for up to in this call: the whole text once it
// is complete; until then the last byte waits (whether a key's "=" starts a
// match depends on the byte after it), and so do the bytes short of a whole
// step of the vector loop.
std::size_t scanEnd(const KeyScan& scan, std::string_view bytes, bool complete) {
  if (complete) return bytes.size();
  if (bytes.size() <= scan.scannedTo) return scan.scannedTo;
  const std::size_t ready = bytes.size() - 1 - scan.scannedTo;
  return scan.scannedTo + ready / kKeyScanStep * kKeyScanStep;
}

// Takes in the bytes read since the last call.
void scan(KeyScan& scan, std::string_view bytes, bool complete) {
  for (KeyFound& found : scan.keys) {
    if (found.lineCheckAt != npos) checkLine(found, bytes, found.lineCheckAt, complete);
  }
  if (scan.stretchOpen) findStretchEnd(scan, bytes, scan.stretchEnd, complete);
  const std::size_t end = scanEnd(scan, bytes, complete);
  for (std::size_t at = scan.scannedTo; at < end;) {
    const std::size_t equals = nextKeyEquals(bytes.data(), at, end, kKeyBefore);
    if (equals == end) break;
    keyAt(scan, bytes, equals, kKeyBefore[static_cast<std::uint8_t>(bytes[equals - 1])] - 1u,
          complete);
    at = equals + 1;
  }
  if (end > scan.scannedTo) scan.scannedTo = end;
}

// The bytes of the match after its key, a view into `bytes`; empty without
// a match.
std::string_view valueAfterKey(std::string_view bytes, const KeyFound& found,
                               std::size_t keyLength) {
  if (!found.matched) return {};
  return bytes.substr(found.start + keyLength, found.end - found.start - keyLength);
}

}  // namespace

KeyScan startKeyScan(std::size_t textStart) {
  // No key ends before the "=" of the shortest can stand, and never at the
  // very first byte, so the loop may always read the byte before an "=".
  return KeyScan{.textStart = textStart, .scannedTo = textStart + 1};
}

void scanKeys(KeyScan& keyScan, std::string_view bytes) { scan(keyScan, bytes, false); }

void finishKeyScan(KeyScan& keyScan, std::string_view bytes) { scan(keyScan, bytes, true); }

RecordKeys recordKeysOf(const KeyScan& scan, std::string_view bytes) {
  RecordKeys result;
  const KeyFound& status = scan.keys[kStatusKey];
  if (status.occurs) result.status = valueAfterKey(bytes, status, 0);
  std::string_view* const values[] = {&result.header.contentType, &result.header.lastModified,
                                      &result.header.url, &result.header.referer};
  for (std::size_t header = 0; header < kHeaderKeyCount; ++header) {
    *values[header] = valueAfterKey(bytes, scan.keys[header + 1], kRecordKeys[header + 1].size());
  }
  return result;
}

RecordKeys findRecordKeys(std::string_view text) {
  KeyScan scan = startKeyScan(0);
  finishKeyScan(scan, text);
  return recordKeysOf(scan, text);
}

}  // namespace rak::run

#include "run/record_keys.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "patterns/literal_set.h"

namespace rak::run {
namespace {

// The bytes a "[^\r\n]" run stops at (a negated class never takes NUL).
constexpr std::string_view kStopBytes("\r\n\0", 3);

// STATUS= first, then the header keys in the order of RecordHeader.
const patterns::LiteralSet& recordKeys() {
  static const patterns::LiteralSet keys = patterns::makeLiteralSet(
      {"STATUS=", "ContentType=", "LastModified=", "URL=", "Referer="});
  return keys;
}

// Every key ends in "=" and holds no other "=", and the byte before the "="
// tells the keys apart (S, e, d, L, r). So each "=" of the text ends at most
// one key, the one its previous byte names, and the keys are found by
// looking for "=" alone with the engine's byte search: a fraction of the work
// of testing every position for the first and last byte of five keys, on
// any text with few "=". On a text dense in "=" (a ruler of "=====", long
// query strings) each "=" costs a search of its own, more than it spares, so
// once a search has met more than one "=" in kBytesPerEquals bytes, the next
// kFilterStretch bytes go to the five-key filter instead. Either way the hit
// is the same: the first key at the position asked or later.
struct KeyScan {
  std::string_view text;
  const patterns::LiteralSet& keys;
  std::array<std::uint8_t, 256> keyBefore{};  // key index + 1 by the byte before its "="
  std::size_t filterUntil = 0;                // the five-key filter serves below this
};

constexpr std::size_t kShortestKey = 4;  // "URL="
constexpr std::size_t kEqualsBeforeJudging = 16;
constexpr std::size_t kBytesPerEquals = 64;
constexpr std::size_t kFilterStretch = 64 * 1024;

KeyScan startKeyScan(std::string_view text, const patterns::LiteralSet& keys) {
  KeyScan scan{.text = text, .keys = keys};
  for (std::size_t k = 0; k < keys.literals.size(); ++k) {
    const std::string_view key = keys.literals[k];
    scan.keyBefore[static_cast<std::uint8_t>(key[key.size() - 2])] =
        static_cast<std::uint8_t>(k + 1);
  }
  return scan;
}

// The first key that starts at `from` or later, as findAnyLiteral reports it.
patterns::LiteralHit findNextKey(KeyScan& scan, std::size_t from) {
  const std::string_view text = scan.text;
  if (from < scan.filterUntil) return patterns::findAnyLiteral(scan.keys, text, from);
  std::size_t equalsSeen = 0;
  for (std::size_t probe = from + kShortestKey - 1;;) {
    const std::size_t equals = patterns::findAnyByte(text, probe, "=");
    if (equals == text.size()) return {};
    if (++equalsSeen >= kEqualsBeforeJudging && equals - from < equalsSeen * kBytesPerEquals) {
      scan.filterUntil = equals + kFilterStretch;
      return patterns::findAnyLiteral(scan.keys, text, from);
    }
    probe = equals + 1;
    const std::size_t k = scan.keyBefore[static_cast<std::uint8_t>(text[equals - 1])];
    if (k == 0) continue;
    const std::string_view key = scan.keys.literals[k - 1];
    if (equals + 1 < from + key.size()) continue;  // it would start before `from`
    const std::size_t start = equals + 1 - key.size();
    if (text.compare(start, key.size(), key) != 0) continue;
    return {.offset = start, .literals = std::uint32_t{1} << (k - 1)};
  }
}

struct KeyMatch {
  bool occurs = false;   // the key stands somewhere in the text
  bool matched = false;  // and some occurrence starts a match
  std::size_t start = 0;  // the last match, key included
  std::size_t end = 0;
};

// The bytes of the match after its first `keyLength` bytes, a view into
// `text`; empty without a match.
std::string_view valueAfterKey(std::string_view text, const KeyMatch& match,
                               std::size_t keyLength) {
  if (!match.matched) return {};
  return text.substr(match.start + keyLength, match.end - match.start - keyLength);
}

// The matches of every literal of `keys`, index for index. No key may hold
// CR, LF or NUL; every key ends in "=" (see KeyScan).
void findLastKeyMatches(std::string_view text, const patterns::LiteralSet& keys,
                        std::span<KeyMatch> matches) {
  // The end of the stretch without CR, LF or NUL that holds the bytes after
  // the latest key looked at. Keys hold none of those bytes, and each key
  // begins after the one before, so a later key that ends inside the
  // stretch lies in it too: every byte is scanned for a stop at most once.
  std::size_t stretchEnd = 0;
  KeyScan scan = startKeyScan(text, keys);
  for (patterns::LiteralHit hit = findNextKey(scan, 0); hit.offset != std::string_view::npos;
       hit = findNextKey(scan, hit.offset + 1)) {
    for (std::uint32_t found = hit.literals; found != 0; found &= found - 1) {
      const auto k = static_cast<std::size_t>(std::countr_zero(found));
      KeyMatch& match = matches[k];
      match.occurs = true;
      if (match.matched && hit.offset < match.end) continue;  // inside its own last match
      const std::size_t afterKey = hit.offset + keys.literals[k].size();
      if (afterKey > stretchEnd) stretchEnd = patterns::findAnyByte(text, afterKey, kStopBytes);
      if (afterKey == stretchEnd) continue;  // no byte to take
      match.matched = true;
      match.start = hit.offset;
      match.end = stretchEnd;
    }
  }
}

}  // namespace

RecordKeys findRecordKeys(std::string_view text) {
  const patterns::LiteralSet& keys = recordKeys();
  std::array<KeyMatch, 5> matches{};
  findLastKeyMatches(text, keys, matches);
  RecordKeys result;
  if (matches[0].occurs) result.status = std::string(valueAfterKey(text, matches[0], 0));
  std::string_view* const values[] = {&result.header.contentType, &result.header.lastModified,
                                 &result.header.url, &result.header.referer};
  for (std::size_t k = 1; k < matches.size(); ++k)
    *values[k - 1] = valueAfterKey(text, matches[k], keys.literals[k].size());
  return result;
}

}  // namespace rak::run

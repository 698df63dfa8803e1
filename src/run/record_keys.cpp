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
// CR, LF or NUL.
void findLastKeyMatches(std::string_view text, const patterns::LiteralSet& keys,
                        std::span<KeyMatch> matches) {
  // The end of the stretch without CR, LF or NUL that holds the bytes after
  // the latest key looked at. Keys hold none of those bytes, and each key
  // begins after the one before, so a later key that ends inside the
  // stretch lies in it too: every byte is scanned for a stop at most once.
  std::size_t stretchEnd = 0;
  for (patterns::LiteralHit hit = patterns::findAnyLiteral(keys, text, 0);
       hit.offset != std::string_view::npos;
       hit = patterns::findAnyLiteral(keys, text, hit.offset + 1)) {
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

// The keys of a record text ("STATUS=" and the four header keys), found
// with one pass over the text however many are asked for.
//
// For each key the result is what visiting every match of the key followed
// by "[^\r\n]+" gives, keeping the last: matches do not overlap; a match runs
// from the key to the first CR, LF or NUL after it, or to the end of the
// text; a key directly followed by CR, LF, NUL or the end starts no match.
// So the last match starts at the first key, followed by another byte, in
// the last stretch of text free of CR, LF and NUL that holds such a key.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "patterns/literal_set.h"
#include "run/record.h"

namespace rak::run {

struct KeyMatch {
  bool occurs = false;   // the key stands somewhere in the text
  bool matched = false;  // and some occurrence starts a match
  std::size_t start = 0;  // the last match, key included
  std::size_t end = 0;
};

// The matches of every literal of `keys`, index for index. No key may hold
// CR, LF or NUL.
void findLastKeyMatches(std::string_view text, const patterns::LiteralSet& keys,
                        std::span<KeyMatch> matches);

// The bytes of the match after its first `keyLength` bytes, a view into
// `text`; empty without a match.
std::string_view valueAfterKey(std::string_view text, const KeyMatch& match,
                               std::size_t keyLength);

// The status (the text of the last "STATUS=" match, key included; nullopt
// when the text holds no "STATUS=" at all) and the four header values, from
// one pass; the header values are views into `text`.
struct RecordKeys {
  std::optional<std::string> status;
  RecordHeader header;
};
RecordKeys findRecordKeys(std::string_view text);

}  // namespace rak::run

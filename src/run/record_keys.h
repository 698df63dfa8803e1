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

#include <optional>
#include <string>
#include <string_view>

#include "run/record.h"

namespace rak::run {

// The status (the text of the last "STATUS=" match, key included; nullopt
// when the text holds no "STATUS=" at all) and the four header values, from
// one pass; the header values are views into `text`.
struct RecordKeys {
  std::optional<std::string> status;
  RecordHeader header;
};
RecordKeys findRecordKeys(std::string_view text);

}  // namespace rak::run
